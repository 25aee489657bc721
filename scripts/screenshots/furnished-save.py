#!/usr/bin/env python3
# Writes a furnished household into a fresh data directory, for the screenshots.
import json, sqlite3, os, sys
d = sys.argv[1]
os.makedirs(d, exist_ok=True)
items = []
def add(name, room, x, y, sib):
    items.append({"posX": x, "posY": y, "comodoName": room, "prefabName": name + " Variant(Clone)", "siblingIndex": sib, "id": len(items) + 1})
add("Quadro", "Sala de Estar-1", -380.0, 150.0, 1)
add("Estante", "Sala de Estar-1", -480.0, -40.0, 2)
add("Rack", "Sala de Estar-1", 330.0, -60.0, 3)
add("TV", "Sala de Estar-1", 330.0, 30.0, 4)
add("Sofa", "Sala de Estar-1", -80.0, -150.0, 5)
add("Luminaria", "Sala de Estar-1", 120.0, -60.0, 6)
add("Vaso", "Sala de Estar-1", 500.0, -160.0, 7)
add("Cama", "Quarto-1", -150.0, -60.0, 1)
add("GuardaRoupa", "Quarto-1", 300.0, -30.0, 2)
add("CriadoMudo", "Quarto-1", 40.0, -90.0, 3)
rec = {"characters": [
    {"prefabName": "ana(Clone)", "dormindo": False, "tomandoBanho": False, "brincando": False, "energiaAtual": 80, "fomeAtual": 70, "felicidadeAtual": 90, "nome": "Ana", "comodoAtual": 0, "genero": 1},
    {"prefabName": "davi(Clone)", "dormindo": False, "tomandoBanho": False, "brincando": False, "energiaAtual": 35, "fomeAtual": 75, "felicidadeAtual": 60, "nome": "Davi", "comodoAtual": 1, "genero": 0}],
    "houseItems": items, "housePrefabName": "house1", "money": 248250.0, "expAtual": 30, "houseLvl": 1, "level": 2,
    "itemControlId": len(items), "houseName": "Casa da Ana"}
db = sqlite3.connect(os.path.join(d, "lumavila.db"))
db.execute("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)")
db.execute("INSERT OR REPLACE INTO prefs VALUES ('user', ?)", (json.dumps(rec, separators=(",", ":")),))
db.commit()
# A player who has played before: the first-run guide is done.
db.execute("INSERT OR REPLACE INTO prefs VALUES ('guiaFeito', 1)")
db.commit()
