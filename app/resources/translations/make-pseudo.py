#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the pseudo-translation of the window's texts from the lupdate template.

Every text becomes accented and a third longer, between brackets, so a text that is cut, or one that was
never sent through the translation system, shows at a glance: "Clean Now" -> "[Çļéåñ Ñöŵ·]". Placeholders
(%1, %L1, %n, %Ln), markup (<b>, &amp;) and mnemonics keep their place. Texts without letters (a count, a
blank) are left untranslated: they are data, not words.

Plural texts take the English forms ("item(s)" -> "item", "items") before they are accented.

Usage: make-pseudo.py TEMPLATE.ts ENGLISH.ts PSEUDO.ts
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

ACCENTED = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "åƀçđéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýžÅƁÇĐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ"))
# What must reach the program unchanged: placeholders, markup, entities, and an escaped ampersand.
KEPT = re.compile(r"%L?\d+|%L?n|%%|<[^>]*>|&[A-Za-z#0-9]+;|&&")


def pseudo(text):
    if not any(c.isalpha() for c in KEPT.sub("", text)):
        return None
    out = []
    pos = 0
    for match in KEPT.finditer(text):
        out.append("".join(ACCENTED.get(c, c) for c in text[pos:match.start()]))
        out.append(match.group(0))
        pos = match.end()
    out.append("".join(ACCENTED.get(c, c) for c in text[pos:]))
    body = "".join(out)
    # A third longer in all: the brackets count, the dots make up the rest.
    extra = max(0, math.ceil(len(text) / 3) - 2)
    return "[" + body + (" " + "·" * (extra - 1) if extra > 1 else "·" * extra) + "]"


def english_forms(english):
    forms = {}
    for context in ET.parse(english).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found = [f.text or "" for f in message.iter("numerusform")]
            if found:
                forms[(name, message.findtext("source"))] = found
    return forms


def main(template, english, target):
    forms = english_forms(english)
    tree = ET.parse(template)
    root = tree.getroot()
    root.set("language", "en")  # two plural forms, as English has
    for context in root.iter("context"):
        for message in context.iter("message"):
            translate(context.findtext("name"), message, forms)
    tree.write(target, encoding="utf-8", xml_declaration=True)


def translate(context, message, forms):
    """Writes the pseudo-translation of one message in place."""
    source = message.findtext("source") or ""
    translation = message.find("translation")
    if translation is None:
        translation = ET.SubElement(message, "translation")
    for child in list(translation):
        translation.remove(child)
    translation.attrib.pop("type", None)
    translated = pseudo(source)
    if translated is None:
        translation.text = None
        translation.set("type", "unfinished")
    elif message.get("numerus") == "yes":
        translation.text = None
        for form in forms.get((context, source), [source, source]):
            ET.SubElement(translation, "numerusform").text = pseudo(form)
    else:
        translation.text = translated


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
