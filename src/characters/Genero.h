#pragma once
// A character's gender; stored in the save record as its int value.

enum class Genero : int { MENINO = 0, MENINA = 1 };
