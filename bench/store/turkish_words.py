#!/usr/bin/python3
"""A dictionary source of Turkish-like headwords, stored in the order one maker might have
sorted them, for zelto-mkdict and the store's benchmark:

  turkish    true Turkish order: ı before i, case and circumflex only after the letters
  codepoint  the code points' order (capitals first, the Turkish letters after z)
  zelto      Zelto's own collation (I, ı, İ and i alike)
  english    English order: ç, ğ, ı, ö, ş and ü sorted as c, g, i, o, s and u
  random     no order

usage: turkish_words.py ROWS ORDER > words.tsv"""
import random
import sys

CONSONANTS = "bcçdfgğhjklmnprsştvyz"
VOWELS = "aeıioöuü"
SUFFIXES = ["", "", "", "lar", "ler", "lık", "lik", "cı", "ci", "sız", "siz", "mak", "mek"]
TURKISH = "abcçdefgğhıijklmnoöpqrsştuüvwxyz"
ZELTO = "abcçdefgğhijklmnoöpqrsştuüvwxyz"
PLAIN = str.maketrans("çğıöşüâîûÇĞİÖŞÜÂÎÛ", "cgiosuaiuCGIOSUAIU")


def word(rng):
    syllables = []
    for _ in range(rng.choice((1, 2, 2, 3, 3, 3, 4))):
        syllable = rng.choice(("", rng.choice(CONSONANTS))) + rng.choice(VOWELS)
        if rng.random() < 0.4:
            syllable += rng.choice(CONSONANTS)
        syllables.append(syllable)
    text = "".join(syllables) + rng.choice(SUFFIXES)
    if rng.random() < 0.02:
        text = text.replace("a", "â", 1)
    if rng.random() < 0.06:
        text = turkish_upper(text[0]) + text[1:]
    if rng.random() < 0.05:
        text += " " + word(rng).lower()
    return text


def turkish_upper(letter):
    return {"i": "İ", "ı": "I"}.get(letter, letter.upper())


def turkish_lower(text):
    return text.replace("I", "ı").replace("İ", "i").lower()


def weights(text, alphabet):
    # Letters after the other characters below them, as the collations put them.
    return [ord("a") + alphabet.index(c) if c in alphabet else ord(c) + 0x100 * (c > "a")
            for c in text]


def turkish_key(text):
    lower = turkish_lower(text)
    primary = weights(lower.replace("â", "a").replace("î", "i").replace("û", "u"), TURKISH)
    # Circumflex, then capitals after small letters, as a Turkish collator breaks ties.
    return primary, weights(lower, TURKISH), [c.isupper() for c in text]


def zelto_key(text):
    folded = turkish_lower(text).replace("ı", "i")
    return weights(folded.replace("â", "a").replace("î", "i").replace("û", "u"), ZELTO)


def english_key(text):
    plain = text.translate(PLAIN)
    return plain.lower(), turkish_key(text)


def main():
    rows, order = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(2024)
    words = [word(rng) for _ in range(rows)]
    if order == "random":
        rng.shuffle(words)
    else:
        words.sort(key={"turkish": turkish_key, "codepoint": None, "zelto": zelto_key,
                        "english": english_key}[order])
    out = sys.stdout
    for w in words:
        out.write("%s\t%s anlamında\n" % (w, w))


if __name__ == "__main__":
    main()
