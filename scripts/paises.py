"""Countries of the callsign prefix table: which flag each DXCC entity shows, and the
number of each flag image. Shared by make-prefix.py and make-flags.py.

Entities are named by their primary prefix in the AD1C country file (cty.dat). Flags
are named as in Debian's iso-flags-png packages: the ISO 3166 code, or a name such as
"_scotland". An entity without a flag of its own shows the flag of the country that
administers it; None leaves it out of the table (disputed ground and entities no flag
stands for), so its callsigns fall back to a shorter prefix or to no flag.
"""

BANDERAS = "/usr/share/iso-flags-png-320x240"

ISO = {
    "1A": None, "1S": None, "3A": "mc", "3B6": "mu", "3B8": "mu", "3B9": "mu", "3C": "gq",
    "3C0": "gq", "3D2": "fj", "3D2/c": "fj", "3D2/r": "fj", "3DA": "sz", "3V": "tn",
    "3W": "vn", "3X": "gn", "3Y/b": "bv", "3Y/p": "no", "4J": "az", "4L": "ge", "4O": "me",
    "4S": "lk", "4U1I": "_united_nations", "4U1U": "_united_nations",
    "*4U1V": "_united_nations", "4W": "tl", "4X": "il", "5A": "ly", "5B": "cy", "5H": "tz",
    "5N": "ng", "5R": "mg", "5T": "mr", "5U": "ne", "5V": "tg", "5W": "ws", "5X": "ug",
    "5Z": "ke", "6W": "sn", "6Y": "jm", "7O": "ye", "7P": "ls", "7Q": "mw", "7X": "dz",
    "8P": "bb", "8Q": "mv", "8R": "gy", "9A": "hr", "9G": "gh", "9H": "mt", "9J": "zm",
    "9K": "kw", "9L": "sl", "9M2": "my", "9M6": "my", "9N": "np", "9Q": "cd", "9U": "bi",
    "9V": "sg", "9X": "rw", "9Y": "tt", "A2": "bw", "A3": "to", "A4": "om", "A5": "bt",
    "A6": "ae", "A7": "qa", "A9": "bh", "AP": "pk", "BS7": None, "BV": "tw", "BV9P": "tw",
    "BY": "cn", "C2": "nr", "C3": "ad", "C5": "gm", "C6": "bs", "C9": "mz", "CE": "cl",
    "CE0X": "cl", "CE0Y": "cl", "CE0Z": "cl", "CE9": "aq", "CM": "cu", "CN": "ma",
    "CP": "bo", "CT": "pt", "CT3": "pt", "CU": "pt", "CX": "uy", "CY0": "ca", "CY9": "ca",
    "D2": "ao", "D4": "cv", "D6": "km", "DL": "de", "DU": "ph", "E3": "er", "E4": "ps",
    "E5/n": "ck", "E5/s": "ck", "E6": "nu", "E7": "ba", "EA": "es", "EA6": "es", "EA8": "es",
    "EA9": "es", "EI": "ie", "EK": "am", "EL": "lr", "EP": "ir", "ER": "md", "ES": "ee",
    "ET": "et", "EU": "by", "EX": "kg", "EY": "tj", "EZ": "tm", "F": "fr", "FG": "gp",
    "FH": "yt", "FJ": "bl", "FK": "nc", "FK/c": "nc", "FM": "mq", "FO": "pf", "FO/a": "pf",
    "FO/c": "fr", "FO/m": "pf", "FP": "pm", "FR": "re", "FS": "mf", "FT/g": "tf",
    "FT/j": "tf", "FT/t": "tf", "FT/w": "tf", "FT/x": "tf", "FT/z": "tf", "FW": "wf",
    "FY": "gf", "G": "gb", "GD": "im", "GI": "gb", "GJ": "je", "GM": "_scotland",
    "*GM/s": "_scotland", "GU": "gg", "GW": "_wales", "H4": "sb", "H40": "sb", "HA": "hu",
    "HB": "ch", "HB0": "li", "HC": "ec", "HC8": "ec", "HH": "ht", "HI": "do", "HK": "co",
    "HK0/a": "co", "HK0/m": "co", "HL": "kr", "HP": "pa", "HR": "hn", "HS": "th",
    "HV": "va", "HZ": "sa", "I": "it", "*IG9": "it", "IS": "it", "*IT9": "it", "J2": "dj",
    "J3": "gd", "J5": "gw", "J6": "lc", "J7": "dm", "J8": "vc", "JA": "jp", "JD/m": "jp",
    "JD/o": "jp", "JT": "mn", "JW": "sj", "*JW/b": "sj", "JX": "sj", "JY": "jo", "K": "us",
    "KG4": "us", "KH0": "mp", "KH1": "um", "KH2": "gu", "KH3": "um", "KH4": "um",
    "KH5": "um", "KH6": "us", "KH7K": "us", "KH8": "as", "KH8/s": "as", "KH9": "um",
    "KL": "us", "KP1": "um", "KP2": "vi", "KP4": "pr", "KP5": "pr", "LA": "no", "LU": "ar",
    "LX": "lu", "LY": "lt", "LZ": "bg", "OA": "pe", "OD": "lb", "OE": "at", "OH": "fi",
    "OH0": "ax", "OJ0": "ax", "OK": "cz", "OM": "sk", "ON": "be", "OX": "gl", "OY": "fo",
    "OZ": "dk", "P2": "pg", "P4": "aw", "P5": "kp", "PA": "nl", "PJ2": "cw", "PJ4": "bq",
    "PJ5": "bq", "PJ7": "sx", "PY": "br", "PY0F": "br", "PY0S": "br", "PY0T": "br",
    "PZ": "sr", "R1FJ": "ru", "S0": "eh", "S2": "bd", "S5": "si", "S7": "sc", "S9": "st",
    "SM": "se", "SP": "pl", "ST": "sd", "SU": "eg", "SV": "gr", "SV/a": "gr", "SV5": "gr",
    "SV9": "gr", "T2": "tv", "T30": "ki", "T31": "ki", "T32": "ki", "T33": "ki", "T5": "so",
    "T7": "sm", "T8": "pw", "TA": "tr", "*TA1": "tr", "TF": "is", "TG": "gt", "TI": "cr",
    "TI9": "cr", "TJ": "cm", "TK": "fr", "TL": "cf", "TN": "cg", "TR": "ga", "TT": "td",
    "TU": "ci", "TY": "bj", "TZ": "ml", "UA": "ru", "UA2": "ru", "UA9": "ru", "UK": "uz",
    "UN": "kz", "UR": "ua", "V2": "ag", "V3": "bz", "V4": "kn", "V5": "na", "V6": "fm",
    "V7": "mh", "V8": "bn", "VE": "ca", "VK": "au", "VK0H": "hm", "VK0M": "au",
    "VK9C": "cc", "VK9L": "au", "VK9M": "au", "VK9N": "nf", "VK9W": "au", "VK9X": "cx",
    "VP2E": "ai", "VP2M": "ms", "VP2V": "vg", "VP5": "tc", "VP6": "pn", "VP6/d": "pn",
    "VP8": "fk", "VP8/g": "gs", "VP8/h": "aq", "VP8/o": "aq", "VP8/s": "gs", "VP9": "bm",
    "VQ9": "io", "VR": "hk", "VU": "in", "VU4": "in", "VU7": "in", "XE": "mx", "XF4": "mx",
    "XT": "bf", "XU": "kh", "XW": "la", "XX9": "mo", "XZ": "mm", "YA": "af", "YB": "id",
    "YI": "iq", "YJ": "vu", "YK": "sy", "YL": "lv", "YN": "ni", "YO": "ro", "YS": "sv",
    "YU": "rs", "YV": "ve", "YV0": "ve", "Z2": "zw", "Z3": "mk", "Z6": None, "Z8": "ss",
    "ZA": "al", "ZB": "gi", "ZC4": "gb", "ZD7": "sh", "ZD8": "sh", "ZD9": "sh", "ZF": "ky",
    "ZK3": "tk", "ZL": "nz", "ZL7": "nz", "ZL8": "nz", "ZL9": "nz", "ZP": "py", "ZS": "za",
    "ZS8": "za",
}


def numeros_de_bandera() -> dict:
    """Flag name to its number, 1 upwards in the order of the names, so that the numbers
    stay the same from one run to the next. "00" is the no-photo picture, not a flag."""
    nombres = sorted({iso for iso in ISO.values() if iso})
    return {iso: n for n, iso in enumerate(nombres, start=1)}
