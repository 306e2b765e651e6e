#!/usr/bin/env python3
"""Makes the user guide, one HTML page, from the user's part of the README: the title and its
first paragraphs, then every section from "## Programs" up to "## Development". Knows the
Markdown the README uses: headings, paragraphs, nested "-" lists with continued lines, code
blocks indented by four blanks, tables, `code`, *emphasis* and **strong** text.

usage: readme2html.py README OUT.html
"""

import html
import re
import sys

FIRST_USER_SECTION = "## Programs"
FIRST_DEVELOPER_SECTION = "## Development"


def user_part(lines):
    """The title with its introduction, and the sections meant for users."""
    intro_end = next(i for i, l in enumerate(lines) if l.startswith("## "))
    start = lines.index(FIRST_USER_SECTION)
    end = lines.index(FIRST_DEVELOPER_SECTION) if FIRST_DEVELOPER_SECTION in lines else len(lines)
    if start > end:
        raise ValueError("the user's sections do not come before the developers' ones")
    return lines[:intro_end] + lines[start:end]


def inline(text):
    """Escapes the text and marks up its code spans and emphasis."""
    out = []
    for i, part in enumerate(re.split(r"`([^`]*)`", text)):
        if i % 2:
            out.append("<code>" + html.escape(part, quote=False) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(\S(?:.*?\S)?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<![\w*])\*(\S(?:.*?\S)?)\*(?![\w*])", r"<em>\1</em>", part)
        out.append(part)
    return "".join(out)


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def render_list(items, out):
    """items: (indent, text) of each bullet, continuations already joined."""
    out.append("<ul>")
    i = 0
    while i < len(items):
        indent, text = items[i]
        j = i + 1
        while j < len(items) and items[j][0] > indent:
            j += 1
        out.append("<li>" + inline(text))
        if j > i + 1:
            render_list(items[i + 1:j], out)
        out.append("</li>")
        i = j
    out.append("</ul>")


def render_table(rows, out):
    cells = [[c.strip() for c in r.strip().strip("|").split("|")] for r in rows]
    body = [r for r in cells if not all(re.fullmatch(r":?-+:?", c) for c in r)]
    out.append("<table>")
    for n, row in enumerate(body):
        tag = "th" if n == 0 else "td"
        out.append("<tr>" + "".join(f"<{tag}>{inline(c)}</{tag}>" for c in row) + "</tr>")
    out.append("</table>")


def convert(lines):
    out = []
    title = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        heading = re.match(r"(#{1,6}) +(.*)", line)
        if heading:
            level = len(heading.group(1))
            text = heading.group(2).strip()
            if title is None:
                title = text
            out.append(f'<h{level} id="{slug(text)}">{inline(text)}</h{level}>')
            i += 1
        elif indent_of(line) >= 4:
            block = []
            while i < len(lines) and (not lines[i].strip() or indent_of(lines[i]) >= 4):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            out.append("<pre><code>" + html.escape("\n".join(block), quote=False) + "</code></pre>")
        elif line.lstrip().startswith("- "):
            items = []
            while i < len(lines) and lines[i].strip():
                current = lines[i]
                if current.lstrip().startswith("- "):
                    items.append((indent_of(current), current.lstrip()[2:].strip()))
                else:  # a continued line of the item above
                    indent, text = items[-1]
                    items[-1] = (indent, text + " " + current.strip())
                i += 1
                # A blank line inside a list goes on with the list when a bullet follows.
                if (i + 1 < len(lines) and not lines[i].strip()
                        and lines[i + 1].lstrip().startswith("- ")
                        and indent_of(lines[i + 1]) > 0):
                    i += 1
            render_list(items, out)
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            render_table(rows, out)
        else:
            paragraph = []
            while (i < len(lines) and lines[i].strip() and not lines[i].startswith("#")
                   and not lines[i].lstrip().startswith("- ") and not lines[i].startswith("|")):
                paragraph.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(paragraph)) + "</p>")
    return title or "User guide", out


STYLE = """body { font-family: sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em;
  line-height: 1.45; }
code, pre { font-family: monospace; background: #f2f2f2; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; }"""


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    title, body = convert(user_part(lines))
    page = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
            f"<title>{html.escape(title)}</title>", f"<style>\n{STYLE}\n</style>", "</head>",
            "<body>"] + body + ["</body>", "</html>", ""]
    temporary = argv[2] + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write("\n".join(page))
    import os
    os.replace(temporary, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
