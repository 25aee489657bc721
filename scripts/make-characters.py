#!/usr/bin/env python3
# Writes the character poses: one hand-drawn figure, dressed per kind.
import os
O = "#5B3A29"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Texture", "Characters")
K = {
 "ana":  dict(skin="#F8D3B0", hair="#8A5A33", top="#F2A7C3", bottom="#F2A7C3", dress=True, shoes="#D95B4F", swim="#E8735A", girl=True),
 "bia":  dict(skin="#9C6644", hair="#3A2A22", top="#F2C14E", bottom="#4FB0A5", dress=True, shoes="#B69CD9", swim="#4FB0A5", girl=True),
 "caio": dict(skin="#F0C8A0", hair="#D9762B", top="#5B8DD9", bottom="#C07F45", dress=False, shoes="#8DBF6A", swim="#5B8DD9", girl=False, shorts=True),
 "davi": dict(skin="#7A4A2E", hair="#2E2420", top="#8DBF6A", bottom="#5B6FA8", dress=False, shoes="#E8735A", swim="#F29E4C", girl=False, shorts=False),
}

def limb(d, color, w=9):
    return (f'<path d="{d}" fill="none" stroke="{O}" stroke-width="{w+6}" stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"/>')

def hair_back(k, c):
    if k == "ana":
        return f'<path d="M26 52 Q22 20 60 18 Q98 20 94 52 L98 108 Q80 116 60 110 Q40 116 22 108 Z" fill="{c}"/>'
    if k == "bia":
        return (f'<circle cx="27" cy="30" r="17" fill="{c}"/><circle cx="93" cy="30" r="17" fill="{c}"/>'
                f'<path d="M18 32 Q16 26 22 22 M98 22 Q104 26 102 32" fill="none" stroke="#6B5348" stroke-width="2"/>')
    return ""

def hair_front(k, c):
    if k == "ana":
        return (f'<path d="M29 54 Q28 20 60 20 Q92 20 91 54 Q84 36 66 34 Q58 44 40 42 Q32 46 29 54 Z" fill="{c}"/>'
                '<path d="M78 22 L92 14 L94 30 Z M78 22 L70 10 L64 26 Z" fill="#E8735A"/><circle cx="79" cy="22" r="4" fill="#F2C14E"/>')
    if k == "bia":
        return (f'<path d="M30 50 Q26 18 60 18 Q94 18 90 50 Q84 34 72 36 Q66 28 60 34 Q52 28 46 36 Q36 34 30 50 Z" fill="{c}"/>'
                '<rect x="36" y="22" width="9" height="9" rx="3" fill="#F2C14E" transform="rotate(-30 40 26)"/>'
                '<rect x="75" y="22" width="9" height="9" rx="3" fill="#F2C14E" transform="rotate(30 80 26)"/>')
    if k == "caio":
        return f'<path d="M29 52 Q24 18 60 18 Q96 18 91 52 L86 40 L78 46 L72 34 L62 44 L54 32 L46 44 L38 36 Z" fill="{c}"/>'
    # davi: short hair under a red cap
    return (f'<path d="M30 56 Q28 40 34 34 L38 56 Z M90 56 Q92 40 86 34 L82 56 Z" fill="{c}"/>'
            '<path d="M29 42 Q29 14 60 14 Q91 14 91 42 Z" fill="#D95B4F"/>'
            '<path d="M52 16 Q60 13 68 16 L66 24 Q60 22 54 24 Z" fill="#F2C14E" stroke-width="2"/>'
            '<path d="M24 44 Q60 30 96 44 Q60 52 24 44 Z" fill="#B8443B"/>')

def face(k, c, eyes="open", mouth="smile", brows=None, tear=False):
    s = [f'<circle cx="29" cy="58" r="6" fill="{c["skin"]}"/><circle cx="91" cy="58" r="6" fill="{c["skin"]}"/>',
         f'<circle cx="60" cy="54" r="31" fill="{c["skin"]}"/>']
    if eyes == "open":
        s.append(f'<ellipse cx="48" cy="57" rx="4.5" ry="5.5" fill="#2E1E16" stroke="none"/><ellipse cx="72" cy="57" rx="4.5" ry="5.5" fill="#2E1E16" stroke="none"/>'
                 '<circle cx="49.5" cy="55" r="1.8" fill="#FFFFFF" stroke="none"/><circle cx="73.5" cy="55" r="1.8" fill="#FFFFFF" stroke="none"/>')
        if c["girl"]:
            s.append('<path d="M43 51 L41 48 M47 50 L46 47 M77 51 L79 48 M73 50 L74 47" fill="none" stroke-width="2"/>')
    elif eyes == "side":  # looking up and to the side, at the television
        s.append('<ellipse cx="45.5" cy="55.5" rx="4.5" ry="5.5" fill="#2E1E16" stroke="none"/><ellipse cx="69.5" cy="55.5" rx="4.5" ry="5.5" fill="#2E1E16" stroke="none"/>'
                 '<circle cx="47" cy="53.5" r="1.8" fill="#FFFFFF" stroke="none"/><circle cx="71" cy="53.5" r="1.8" fill="#FFFFFF" stroke="none"/>')
    elif eyes == "half":  # heavy lids
        s.append('<path d="M43.5 57 Q48 63.5 52.5 57 Z M67.5 57 Q72 63.5 76.5 57 Z" fill="#2E1E16" stroke="none"/>'
                 '<path d="M42 57 H54 M66 57 H78" fill="none" stroke-width="2.5"/>'
                 '<path d="M44 65 Q48 67 52 65 M68 65 Q72 67 76 65" fill="none" stroke="#8C8279" stroke-width="1.5"/>')
    elif eyes == "closed":
        s.append('<path d="M43 58 Q48 62 53 58 M67 58 Q72 62 77 58" fill="none" stroke-width="2.5"/>')
    elif eyes == "joy":
        s.append('<path d="M43 59 Q48 52 53 59 M67 59 Q72 52 77 59" fill="none" stroke-width="3"/>')
    if brows == "sad":
        s.append('<path d="M41 49 L52 45 M79 49 L68 45" fill="none" stroke-width="2.5"/>')
    if tear:
        s.append('<path d="M44 63 Q40.5 70 44 72.5 Q47.5 70 44 63 Z" fill="#8FCBE8" stroke-width="1.5"/>')
    s.append('<ellipse cx="40" cy="67" rx="6" ry="3.5" fill="#F28C8C" opacity="0.55" stroke="none"/>'
             '<ellipse cx="80" cy="67" rx="6" ry="3.5" fill="#F28C8C" opacity="0.55" stroke="none"/>')
    if mouth == "smile":
        s.append('<path d="M53 68 Q60 74 67 68" fill="none" stroke-width="2.5"/>')
    elif mouth == "big":
        s.append('<path d="M50 66 Q60 66 70 66 Q68 79 60 79 Q52 79 50 66 Z" fill="#C0504D" stroke-width="2.5"/>'
                 '<path d="M54 75 Q60 72 66 75 Q62 78 60 78 Q57 78 54 75 Z" fill="#F28C8C" stroke="none"/>')
    elif mouth == "yawn":
        s.append('<ellipse cx="60" cy="72" rx="5" ry="6.5" fill="#C0504D" stroke-width="2.5"/>')
    elif mouth == "flat":
        s.append('<path d="M55 71 H65" fill="none" stroke-width="2.5"/>')
    elif mouth == "frown":
        s.append('<path d="M53 74 Q60 67 67 74" fill="none" stroke-width="2.5"/>')
    elif mouth == "o":
        s.append('<ellipse cx="60" cy="71" rx="3.5" ry="4.5" fill="#C0504D" stroke-width="2.5"/>')
    elif mouth == "rest":
        s.append('<path d="M56 71 Q60 73 64 71" fill="none" stroke-width="2.5"/>')
    return "".join(s)

def head(k, c, **kw):
    return hair_back(k, c["hair"]) + face(k, c, **kw) + hair_front(k, c["hair"])

def legs(c, swim=False):
    bare = swim or c["dress"] or c.get("shorts")
    leg = c["skin"] if bare else c["bottom"]
    s = limb("M50 146 V184", leg, 11) + limb("M70 146 V184", leg, 11)
    if not swim:
        s += (f'<path d="M38 194 Q38 182 50 182 Q58 182 58 194 Z" fill="{c["shoes"]}"/>'
              f'<path d="M62 194 Q62 182 70 182 Q82 182 82 194 Z" fill="{c["shoes"]}"/>')
    return s

def torso(c, swim=False):
    if swim:
        if c["girl"]:
            return (f'<path d="M40 90 Q60 84 80 90 L82 150 Q60 156 38 150 Z" fill="{c["skin"]}"/>'
                    f'<path d="M44 100 Q60 108 76 100 L80 148 Q60 156 40 148 Z" fill="{c["swim"]}"/>'
                    f'<path d="M46 100 L46 90 M74 100 L74 90" fill="none" stroke="{c["swim"]}" stroke-width="4"/>'
                    '<circle cx="52" cy="122" r="3" fill="#FFFFFF" stroke="none"/><circle cx="66" cy="132" r="3" fill="#FFFFFF" stroke="none"/><circle cx="68" cy="114" r="3" fill="#FFFFFF" stroke="none"/>')
        return (f'<path d="M40 90 Q60 84 80 90 L80 136 H40 Z" fill="{c["skin"]}"/>'
                '<path d="M52 112 Q54 114 56 112 M64 112 Q66 114 68 112" fill="none" stroke-width="1.5"/>'
                f'<path d="M38 132 H82 L84 154 H63 L60 146 L57 154 H36 Z" fill="{c["swim"]}"/>'
                '<path d="M38 138 H82" fill="none" stroke="#FFFFFF" stroke-width="3"/>')
    if c["dress"] and c["bottom"] == c["top"]:
        return (f'<path d="M42 88 Q60 82 78 88 L90 156 Q60 164 30 156 Z" fill="{c["top"]}"/>'
                '<path d="M48 87 L60 98 L72 87 Q60 84 48 87 Z" fill="#FFFFFF" stroke-width="2.5"/>'
                '<path d="M33 146 Q60 154 87 146" fill="none" stroke="#FFFFFF" stroke-width="3"/>'
                '<circle cx="60" cy="110" r="2.5" fill="#FFFFFF" stroke="none"/><circle cx="60" cy="122" r="2.5" fill="#FFFFFF" stroke="none"/>')
    if c["dress"]:
        return (f'<path d="M40 126 H80 L90 156 Q60 164 30 156 Z" fill="{c["bottom"]}"/>'
                '<path d="M50 130 L46 156 M60 130 V160 M70 130 L74 156" fill="none" stroke-width="2"/>'
                f'<path d="M41 88 Q60 82 79 88 L81 130 H39 Z" fill="{c["top"]}"/>'
                '<path d="M50 106 l3 6 l6 1 l-5 4 l1 6 l-5 -3 l-5 3 l1 -6 l-5 -4 l6 -1 Z" fill="#FFFFFF" stroke-width="1.5"/>')
    pants_len = "150" if c.get("shorts") else "150"
    return (f'<path d="M40 128 H80 L82 {pants_len} H62 L60 140 L58 {pants_len} H38 Z" fill="{c["bottom"]}"/>'
            f'<path d="M40 88 Q60 82 80 88 L81 132 H39 Z" fill="{c["top"]}"/>'
            '<path d="M50 87 Q60 96 70 87" fill="none" stroke-width="2.5"/>'
            '<path d="M60 104 l4 8 l8 1 l-6 5 l2 8 l-8 -4 l-8 4 l2 -8 l-6 -5 l8 -1 Z" fill="#F2C14E" stroke-width="1.5"/>')

def arms(c, pose, swim=False):
    sleeve = c["skin"] if swim else c["top"]
    if pose == "down":
        L, R = "M42 94 L32 120 L30 138", "M78 94 L88 120 L90 138"
        hl, hr = (30, 140), (90, 140)
    elif pose == "stretch":
        L, R = "M42 94 L22 64 L48 14", "M78 94 L98 64 L72 14"
        hl, hr = (50, 12), (70, 12)
    elif pose == "up":
        L, R = "M42 94 L24 70 L14 40", "M78 94 L96 70 L106 40"
        hl, hr = (13, 36), (107, 36)
    elif pose == "belly":  # hands on the tummy
        L, R = "M42 94 L34 114 L50 122", "M78 94 L86 114 L70 122"
        hl, hr = (52, 122), (68, 122)
    elif pose == "eat":  # one hand down, the other at the mouth
        L, R = "M42 94 L32 120 L30 138", "M78 94 L98 100 L84 80"
        hl, hr = (30, 140), (82, 78)
    else:  # splash
        L, R = "M42 94 L22 100 L10 84", "M78 94 L98 100 L110 84"
        hl, hr = (9, 80), (111, 80)
    s = limb(L, c["skin"], 9) + limb(R, c["skin"], 9)
    if not swim:  # short sleeves over the shoulders
        sl = L.split(" L")[0] + " L" + L.split(" L")[1]
        sr = R.split(" L")[0] + " L" + R.split(" L")[1]
        s += limb(short(sl), sleeve, 11) + limb(short(sr), sleeve, 11)
    s += f'<circle cx="{hl[0]}" cy="{hl[1]}" r="7" fill="{c["skin"]}"/><circle cx="{hr[0]}" cy="{hr[1]}" r="7" fill="{c["skin"]}"/>'
    return s

def short(d):
    # the first third of the upper arm, for a sleeve
    a, b = d[1:].split(" L")
    x0, y0 = map(float, a.split()); x1, y1 = map(float, b.split())
    return f"M{x0:g} {y0:g} L{x0+(x1-x0)*0.45:g} {y0+(y1-y0)*0.45:g}"

def figure(k, c, armpose="down", swim=False, lift=0, rise=0, held="", **faceargs):
    # lift raises the upper body (a breath), rise the whole figure (a jump); held is drawn in
    # front of the face (what the hand holds)
    upper = torso(c, swim) + arms(c, armpose, swim) + face(k, c, **faceargs) + hair_front(k, c["hair"]) + held
    if lift:
        upper = f'<g transform="translate(0 {-lift})">{upper}</g>'
    body = hair_back(k, c["hair"]) + ("" if swim else legs(c, swim)) + upper
    if lift:
        body = f'<g transform="translate(0 {-lift})">{hair_back(k, c["hair"])}</g>' + ("" if swim else legs(c, swim)) + upper
    if rise:
        body = f'<g transform="translate(0 {-rise})">{body}</g>'
    return body

def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="200" viewBox="0 0 120 200">'
            f'<g stroke="{O}" stroke-width="3" stroke-linejoin="round" stroke-linecap="round">{body}</g></svg>\n')

SHADOW = '<ellipse cx="60" cy="195" rx="36" ry="4" fill="#5B3A29" opacity="0.18" stroke="none"/>'

SPARKS = ('<path d="M14 14 l3 7 l7 3 l-7 3 l-3 7 l-3 -7 l-7 -3 l7 -3 Z M104 8 l2.5 5.5 l5.5 2.5 l-5.5 2.5 l-2.5 5.5 l-2.5 -5.5 l-5.5 -2.5 l5.5 -2.5 Z" fill="#F2C14E" stroke-width="2"/>')
SPARKS2 = ('<path d="M100 30 l3 7 l7 3 l-7 3 l-3 7 l-3 -7 l-7 -3 l7 -3 Z M16 4 l2.5 5.5 l5.5 2.5 l-5.5 2.5 l-2.5 5.5 l-2.5 -5.5 l-5.5 -2.5 l5.5 -2.5 Z" fill="#F2C14E" stroke-width="2"/>'
           '<g stroke="none"><rect x="8" y="44" width="6" height="4" rx="1" fill="#E8735A" transform="rotate(30 11 46)"/>'
           '<rect x="104" y="60" width="6" height="4" rx="1" fill="#4FB0A5" transform="rotate(-20 107 62)"/>'
           '<rect x="26" y="26" width="5" height="4" rx="1" fill="#B69CD9"/><rect x="90" y="8" width="5" height="4" rx="1" fill="#8DBF6A"/></g>')
WAVES = ['<path d="M0 150 Q15 142 30 150 T60 150 T90 150 T120 150 V200 H0 Z" fill="#8FCBE8"/>'
         '<path d="M10 168 Q20 162 30 168 M70 178 Q80 172 90 178" fill="none" stroke="#FFFFFF" stroke-width="3"/>',
         '<path d="M0 150 Q15 158 30 150 T60 150 T90 150 T120 150 V200 H0 Z" fill="#8FCBE8"/>'
         '<path d="M24 174 Q34 168 44 174 M80 166 Q90 160 100 166" fill="none" stroke="#FFFFFF" stroke-width="3"/>']
DROPS = ['<g fill="#8FCBE8" stroke-width="2"><path d="M6 60 Q2 68 6 70 Q10 68 6 60 Z"/><path d="M112 58 Q108 66 112 68 Q116 66 112 58 Z"/>'
         '<path d="M20 130 Q16 138 20 140 Q24 138 20 130 Z"/><path d="M100 128 Q96 136 100 138 Q104 136 100 128 Z"/></g>',
         '<g fill="#8FCBE8" stroke-width="2"><path d="M8 44 Q4 52 8 54 Q12 52 8 44 Z"/><path d="M110 74 Q106 82 110 84 Q114 82 110 74 Z"/>'
         '<path d="M24 112 Q20 120 24 122 Q28 120 24 112 Z"/><path d="M96 108 Q92 116 96 118 Q100 116 96 108 Z"/></g>']

def shower(n):
    # water falling from the shower head in streaks that move down a step per frame
    y0 = 0 if n == 0 else 10
    streaks = "".join(f'<path d="M{x} {y0 + (i % 3) * 6} v14" fill="none" stroke="#5B8DD9" stroke-width="3"/>'
                      for i, x in enumerate((18, 34, 50, 66, 82, 98)))
    return f'<g opacity="0.8">{streaks}</g>' + DROPS[n]

def burger(bitten):
    # after a bite, a smaller burger is left
    s = ('<g transform="translate(84 72)' + (' scale(0.75)' if bitten else '') + '">'
         '<path d="M-11 -2 Q-11 -12 0 -12 Q11 -12 11 -2 Z" fill="#E0AE72"/>'
         '<rect x="-12" y="-2" width="24" height="4" rx="2" fill="#8DBF6A"/>'
         '<rect x="-11" y="2" width="22" height="5" rx="2" fill="#8A5A33"/>'
         '<path d="M-11 7 H11 Q11 12 0 12 Q-11 12 -11 7 Z" fill="#E0AE72"/>')
    return s + '</g>'

CRUMBS = '<g fill="#E0AE72" stroke="none"><circle cx="70" cy="88" r="1.8"/><circle cx="76" cy="94" r="1.5"/><circle cx="64" cy="92" r="1.3"/></g>'

def sleeping(k, c, n):
    zs = (['<path d="M84 92 H96 L84 104 H96"/>', '<path d="M98 68 H108 L98 78 H108"/>', '<path d="M108 46 H116 L108 54 H116"/>'],
          ['<path d="M86 86 H97 L86 97 H97"/>', '<path d="M100 60 H111 L100 71 H111"/>', '<path d="M106 36 H113 L106 43 H113"/>'])[n]
    return ('<rect x="2" y="124" width="66" height="40" rx="16" fill="#FFFFFF"/>'
            + '<path d="M12 156 Q32 162 56 156" fill="none" stroke="#D8CFC4" stroke-width="2.5"/>'
            + '<g transform="translate(42 118) rotate(-28) scale(0.8) translate(-60 -54)">'
            + hair_back(k, c["hair"]) + face(k, c, eyes="closed", mouth="rest") + hair_front(k, c["hair"]) + '</g>'
            + f'<path d="M50 146 Q52 126 72 128 Q96 120 112 132 Q120 138 118 150 V178 Q118 186 110 186 H56 Q48 186 48 178 Z" fill="{c["top"]}"/>'
            + '<path d="M54 150 Q84 142 116 150" fill="none" stroke="#FFFFFF" stroke-width="6"/>'
            + '<path d="M54 150 Q84 142 116 150" fill="none" stroke-width="1.5"/>'
            + '<path d="M62 164 h8 M84 170 h8 M100 160 h8" fill="none" stroke="#FFFFFF" stroke-width="4"/>'
            + f'<circle cx="62" cy="146" r="7" fill="{c["skin"]}"/>'
            + '<g fill="none" stroke-width="3">' + "".join(zs) + '</g>')

# Each mood stands, breathes in and blinks: the three frames of its resting pose.
MOODS = {
    "idle": dict(armpose="down"),
    "tired": dict(armpose="down", eyes="half", mouth="flat"),
    "hungry": dict(armpose="belly", mouth="o"),
    "sad": dict(armpose="down", mouth="frown", brows="sad", tear=True),
}
SIGH = ('<path d="M100 84 q-2 -6 4 -7 q2 -5 8 -2 q5 0 4 5 q4 3 0 6 h-13 q-5 0 -3 -2 Z" fill="#FFFFFF" stroke="#8C8279" stroke-width="2"/>'
        '<path d="M92 80 l4 1" fill="none" stroke="#8C8279" stroke-width="2"/>')
GRUMBLE = '<path d="M34 128 q-4 3 0 6 q4 3 0 6 M86 128 q4 3 0 6 q-4 3 0 6" fill="none" stroke-width="2"/>'

for k, c in K.items():
    d = os.path.join(OUT, k); os.makedirs(d, exist_ok=True)
    poses = {
        "happy": SHADOW + figure(k, c, "up", eyes="joy", mouth="big") + SPARKS,
        "celebrate": SHADOW + figure(k, c, "stretch", eyes="joy", mouth="big", rise=4) + SPARKS2,
        "play": SHADOW + figure(k, c, "splash", eyes="joy", mouth="big", rise=6),
        "wake": SHADOW + figure(k, c, "stretch", eyes="closed", mouth="yawn")
                + '<path d="M30 10 l-8 -4 M28 22 l-10 0 M90 10 l8 -4 M92 22 l10 0" fill="none" stroke-width="2.5"/>',
        "water": figure(k, c, "splash", swim=True, mouth="big") + WAVES[0] + DROPS[0],
        "water-2": figure(k, c, "splash", swim=True, mouth="big", lift=3) + WAVES[1] + DROPS[1],
        "shower": figure(k, c, "stretch", swim=True, eyes="closed", mouth="smile") + shower(0),
        "shower-2": figure(k, c, "stretch", swim=True, eyes="closed", mouth="big") + shower(1),
        "sleep": sleeping(k, c, 0),
        "sleep-2": sleeping(k, c, 1),
        "eat": SHADOW + figure(k, c, "eat", mouth="big", held=burger(False)),
        "eat-2": SHADOW + figure(k, c, "eat", eyes="joy", mouth="rest", held=burger(True)) + CRUMBS,
        "watch": SHADOW + figure(k, c, "down", eyes="side", mouth="smile"),
        "watch-2": SHADOW + figure(k, c, "down", eyes="side", mouth="big", lift=2),
        "watch-blink": SHADOW + figure(k, c, "down", eyes="closed", mouth="smile"),
    }
    for mood, args in MOODS.items():
        extra = GRUMBLE if mood == "hungry" else SIGH if mood == "tired" else ""
        shut = dict(args, eyes="closed")
        poses[mood] = SHADOW + figure(k, c, **args) + extra
        poses[mood + "-in"] = SHADOW + figure(k, c, lift=2, **args) + extra
        poses[mood + "-blink"] = SHADOW + figure(k, c, **shut) + extra
    for p, body in poses.items():
        open(os.path.join(d, p + ".svg"), "w").write(svg(body))
print("ok")
