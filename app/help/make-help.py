#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the suite's help page from sections of the README.

    make-help.py README.md index.html --version 1.0.0 --section "Keyboard" --section ...

The page holds the README's introduction (the text before its first "##" heading) and the named "##"
sections with their subsections, in the order named. It needs nothing but Python's standard library and
reads nothing but the README, so a build without network makes the same page every time. The Markdown
understood is what the README uses: headings, paragraphs, "-" and "1." lists (with indented paragraphs and
code inside), tables, indented code, `code`, **bold**, *emphasis* and [links](address).
"""
import argparse
import html
import re
import sys

STYLE = """
:root { color-scheme: light dark; --text: #1f2328; --muted: #4f5966; --ground: #f4f6f8; --card: #ffffff;
        --line: #dde2e8; --accent: #0b5c94; --code: #eef1f4; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6e9ed; --muted: #aab3bd; --ground: #16191d; --card: #1f2328; --line: #363c44;
          --accent: #79bff0; --code: #2b3038; }
}
body { margin: 0; background: var(--ground); color: var(--text);
       font: 15px/1.55 system-ui, "Cantarell", "Noto Sans", "DejaVu Sans", sans-serif; }
header { background: var(--card); border-bottom: 1px solid var(--line); padding: 18px 32px; }
header h1 { margin: 0; font-size: 1.6em; }
header p { margin: 4px 0 0; color: var(--muted); }
nav, main { max-width: 860px; margin: 0 auto; padding: 0 32px; }
nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 6px 18px; margin: 18px 0 0; }
section { background: var(--card); border: 1px solid var(--line); border-radius: 12px; padding: 4px 24px 12px;
          margin: 18px 0; }
h2 { font-size: 1.3em; } h3 { font-size: 1.08em; margin-top: 1.6em; }
a { color: var(--accent); }
code, pre { font-family: "DejaVu Sans Mono", "Noto Sans Mono", monospace; font-size: 0.92em;
            background: var(--code); border-radius: 4px; }
code { padding: 1px 4px; }
pre { padding: 10px 12px; overflow-x: auto; }
pre code { padding: 0; background: none; }
table { border-collapse: collapse; margin: 10px 0; width: 100%; }
th, td { border: 1px solid var(--line); padding: 5px 8px; text-align: left; vertical-align: top; }
th { background: var(--code); }
footer { max-width: 860px; margin: 0 auto 28px; padding: 0 32px; color: var(--muted); font-size: 0.9em; }
"""

LIST_ITEM = re.compile(r"^( *)([-*]|\d+\.) +(.*)$")


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def slug(text):
    words = re.findall(r"[a-z0-9]+", text.lower())
    return "-".join(words) or "section"


def inline(text):
    """Inline Markdown as HTML: code spans first, so that nothing inside them is read as markup."""
    out = []
    for i, part in enumerate(re.split(r"(`[^`]*`)", text)):
        if i % 2:
            out.append("<code>" + html.escape(part[1:-1], quote=False) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<em>\1</em>", part)
        part = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)",
                      lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(2)), m.group(1)), part)
        out.append(part)
    return "".join(out)


def table_cells(line):
    cells = re.split(r"(?<!\\)\|", line.strip().strip("|"))
    return [inline(c.strip().replace("\\|", "|")) for c in cells]


def blocks(lines, level_offset=0):
    """HTML for a run of Markdown lines."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        heading = re.match(r"^(#{1,6}) +(.*)$", line)
        if heading:
            level = min(6, len(heading.group(1)) + level_offset)
            title = heading.group(2).strip()
            out.append('<h%d id="%s">%s</h%d>' % (level, slug(title), inline(title), level))
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out.append(table(rows))
        elif indent_of(line) >= 4:
            code = []
            while i < len(lines) and (not lines[i].strip() or indent_of(lines[i]) >= 4):
                code.append(lines[i][4:])
                i += 1
            while code and not code[-1].strip():
                code.pop()
            out.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "</code></pre>")
        elif LIST_ITEM.match(line):
            i = list_block(lines, i, out)
        else:
            text = []
            while i < len(lines) and lines[i].strip() and not starts_block(lines[i]):
                text.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(text)) + "</p>")
    return "\n".join(out)


def starts_block(line):
    return bool(re.match(r"^#{1,6} ", line) or line.startswith("|") or LIST_ITEM.match(line))


def table(rows):
    has_head = len(rows) > 1 and re.fullmatch(r"\|?[\s:|-]+\|?", rows[1].strip()) is not None
    body = rows[2:] if has_head else rows
    parts = ["<table>"]
    if has_head:
        parts.append("<thead><tr>" + "".join("<th>%s</th>" % c for c in table_cells(rows[0])) + "</tr></thead>")
    parts.append("<tbody>")
    for row in body:
        parts.append("<tr>" + "".join("<td>%s</td>" % c for c in table_cells(row)) + "</tr>")
    parts.append("</tbody></table>")
    return "\n".join(parts)


def list_block(lines, i, out):
    """Reads the list starting at lines[i] into out; returns the index after it."""
    base = indent_of(lines[i])
    ordered = LIST_ITEM.match(lines[i]).group(2)[0].isdigit()
    items = []
    while i < len(lines):
        m = LIST_ITEM.match(lines[i])
        if not m or indent_of(lines[i]) != base or m.group(2)[0].isdigit() != ordered:
            break
        content = len(m.group(1)) + len(m.group(2)) + 1  # the column of the item's text
        body = [m.group(3)]
        loose = False
        i += 1
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                following = next((l for l in lines[i + 1:] if l.strip()), None)
                if following is None or indent_of(following) < content:
                    break
                body.append("")  # the item goes on with an indented paragraph or code
                loose = True
            elif indent_of(line) >= content:
                body.append(line[content:])
            elif LIST_ITEM.match(line) or body[-1] == "":
                break
            else:
                body.append(line.strip())  # a lazy continuation of the item's paragraph
            i += 1
        inner = blocks(body)
        if not loose and inner.startswith("<p>") and inner.count("<p>") == 1:
            inner = inner[len("<p>"):].replace("</p>", "", 1)
        items.append("<li>" + inner + "</li>")
        # Blank lines between the items of one list.
        j = i
        while j < len(lines) and not lines[j].strip():
            j += 1
        if j < len(lines) and LIST_ITEM.match(lines[j]) and indent_of(lines[j]) == base:
            i = j
    tag = "ol" if ordered else "ul"
    out.append("<%s>\n%s\n</%s>" % (tag, "\n".join(items), tag))
    return i


def sections(readme):
    """The README as (title, lines) of its "##" sections; the text before the first has the title None."""
    parts = [(None, [])]
    for line in readme.splitlines():
        if line.startswith("## "):
            parts.append((line[3:].strip(), []))
        elif not line.startswith("# "):
            parts[-1][1].append(line)
    return parts


def page(readme, wanted, version):
    found = dict(sections(readme))
    missing = [w for w in wanted if w not in found]
    if missing:
        raise KeyError("README has no section " + ", ".join('"%s"' % m for m in missing))
    toc = "".join('<li><a href="#%s">%s</a></li>' % (slug(w), inline(w)) for w in wanted)
    body = []
    for title in wanted:
        body.append('<section>\n<h2 id="%s">%s</h2>\n%s\n</section>' % (slug(title), inline(title),
                                                                       blocks(found[title])))
    return """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Kalu TAVI Help</title>
<style>%s</style>
</head>
<body>
<header>
<h1>Kalu TAVI Help</h1>
<p>Kalu TAVI %s</p>
</header>
<nav><ul>%s</ul></nav>
<main>
<section>
%s
</section>
%s
</main>
<footer>This page is installed with Kalu TAVI and is read without a network connection.</footer>
</body>
</html>
""" % (STYLE, html.escape(version), toc, blocks(found[None]), "\n".join(body))


def main():
    parser = argparse.ArgumentParser(description="Makes the help page from the README.")
    parser.add_argument("readme")
    parser.add_argument("output")
    parser.add_argument("--version", default="")
    parser.add_argument("--section", action="append", default=[], help="a \"##\" section of the README")
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    try:
        text = page(readme, args.section, args.version)
    except KeyError as error:
        print("make-help.py: %s" % error.args[0], file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
