#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The help generator on small READMEs, and the page the build put into the bundle.

    test_make_help.py <make-help.py> <built index.html> <section>...
"""
import html.parser
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR, BUILT_PAGE, SECTIONS = sys.argv[1], sys.argv[2], sys.argv[3:]

README = """# Product

Intro with **bold** and `a <b> & c`.

## Usage

A paragraph that goes
on over two lines.

- First item with `code`
  and a continued line.
- Second item, lazily
continued.

1. **Step one**

       GET /v1/thing?a=1&b=2

   Then a paragraph inside the step.
2. Step two

### Files

| What | Where |
|---|---|
| Settings | `~/.config/x` |
| Pipe \\| inside | *here* |

    indented code <kept>

## For developers

Not for users.
"""


def generate(readme, *sections):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "README.md")
        output = os.path.join(folder, "index.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write(readme)
        args = [sys.executable, GENERATOR, source, output, "--version", "9.9"]
        for section in sections:
            args += ["--section", section]
        run = subprocess.run(args, capture_output=True, text=True)
        page = open(output, encoding="utf-8").read() if run.returncode == 0 else None
        return run, page


class Structure(html.parser.HTMLParser):
    """Checks that every element is closed in order, and collects ids, links and text outside code."""

    VOID = {"meta", "br", "hr", "img", "link"}

    def __init__(self):
        super().__init__()
        self.open, self.ids, self.links, self.errors, self.text = [], set(), [], [], []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a":
            self.links.append(attrs.get("href", ""))
        if tag not in self.VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.errors.append(f"</{tag}> closes {self.open[-1:]}")
        else:
            self.open.pop()

    def handle_data(self, data):
        if "code" not in self.open and "style" not in self.open:
            self.text.append(data)


def structure(page):
    parser = Structure()
    parser.feed(page)
    parser.close()
    return parser


class Generator(unittest.TestCase):
    def test_markdown_becomes_html(self):
        run, page = generate(README, "Usage")
        self.assertEqual(run.returncode, 0, run.stderr)
        for fragment in [
            "<p>Intro with <strong>bold</strong> and <code>a &lt;b&gt; &amp; c</code>.</p>",
            '<h2 id="usage">Usage</h2>',
            "<p>A paragraph that goes on over two lines.</p>",
            "<li>First item with <code>code</code> and a continued line.</li>",
            "<li>Second item, lazily continued.</li>",
            "<li><p><strong>Step one</strong></p>\n<pre><code>GET /v1/thing?a=1&amp;b=2</code></pre>\n"
            "<p>Then a paragraph inside the step.</p></li>",
            "<li>Step two</li>",
            '<h3 id="files">Files</h3>',
            "<thead><tr><th>What</th><th>Where</th></tr></thead>",
            "<tr><td>Settings</td><td><code>~/.config/x</code></td></tr>",
            "<tr><td>Pipe | inside</td><td><em>here</em></td></tr>",
            "<pre><code>indented code &lt;kept&gt;</code></pre>",
            "<p>Kalu TAVI 9.9</p>",
        ]:
            self.assertIn(fragment, page)
        self.assertNotIn("Not for users", page)
        self.assertEqual(structure(page).errors, [])

    def test_sections_come_in_the_order_named(self):
        readme = "# P\n\n## B\n\nbee\n\n## A\n\nay\n"
        run, page = generate(readme, "A", "B")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertLess(page.index("ay"), page.index("bee"))

    def test_a_missing_section_stops_the_build(self):
        run, page = generate(README, "Usage", "Troubleshooting")
        self.assertEqual(run.returncode, 1)
        self.assertIsNone(page)
        self.assertIn('"Troubleshooting"', run.stderr)


class BuiltPage(unittest.TestCase):
    def setUp(self):
        with open(BUILT_PAGE, encoding="utf-8") as f:
            self.page = f.read()
        self.parsed = structure(self.page)

    def test_holds_every_section_for_users_and_is_well_formed(self):
        self.assertEqual(self.parsed.errors, [])
        self.assertEqual(self.parsed.open, [])
        self.assertTrue(SECTIONS)
        for section in SECTIONS:
            self.assertIn(">" + section.replace("&", "&amp;") + "</h2>", self.page)
        self.assertNotIn("For developers", self.page)

    def test_contents_lead_to_the_sections_and_nothing_is_fetched(self):
        for link in self.parsed.links:
            if link.startswith("#"):
                self.assertIn(link[1:], self.parsed.ids)
        self.assertNotRegex(self.page, r"<(script|link|img)\b")

    def test_no_markdown_is_left_in_the_text(self):
        text = "".join(self.parsed.text)
        for mark in ("**", "`", "|---", "\n## "):
            self.assertNotIn(mark, text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
