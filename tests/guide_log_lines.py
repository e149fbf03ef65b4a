#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

"""Every warning and info line that the plugin's sources can write appears in the administrator's guide.

Extracts the fixed text of each qCWarning/qCInfo(PVO_QR_ATUH), qWarning() and qInfo() line of
pvo-wechat-auth-plugin/*.cpp, and each qCWarning(lcZConfig) line of the configuration reader in zek/,
and looks for it in docs/admin-guide.md (line breaks and runs of spaces count as one space).
The fixed text is the first string literal of the line (adjacent literals joined); a line that
starts with a value has no fixed text and is listed apart.

    tests/guide_log_lines.py SOURCE_DIR
"""
import pathlib
import re
import sys

STARTS = re.compile(r'\b(?:qC(?:Warning|Info)\s*\(\s*(?:PVO_QR_ATUH|lcZConfig)\s*\)|q(?:Warning|Info)\s*\(\s*\)'
                    r'|(?<!void )warnMalformed\s*\()')
ESCAPES = {'n': '\n', 't': '\t', '"': '"', "'": "'", '\\': '\\'}


def statement(text, start):
    """The text from start to the ';' that ends the statement, outside strings and brackets."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if text.startswith('//', i):
            i = text.find('\n', i)
            if i < 0:
                break
        elif text.startswith('/*', i):
            i = text.find('*/', i) + 1
        elif c == '"':
            i += 1
            while text[i] != '"':
                i += 2 if text[i] == '\\' else 1
        elif c == "'":
            i += 1
            while text[i] != "'":
                i += 2 if text[i] == '\\' else 1
        elif c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ';' and depth == 0:
            return text[start:i]
        i += 1
    return text[start:]


def first_literal(code):
    """The literal that the line starts with, with the literals adjacent to it, or None when the line
    starts with a value (a helper's parameter: its callers' texts are found at the helper's calls)."""
    literal = re.compile(r'"((?:[^"\\]|\\.)*)"')
    start = re.match(r'(?:\s*\.\s*\w+\s*\(\s*\))*\s*(?:<<)?\s*', code)
    match = literal.match(code, start.end())
    if not match:
        return None
    parts = [match.group(1)]
    rest = code[match.end():]
    while True:
        follow = re.match(r'\s*"((?:[^"\\]|\\.)*)"', rest)
        if not follow:
            break
        parts.append(follow.group(1))
        rest = rest[follow.end():]
    raw = ''.join(parts)
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), raw)


def normalise(text):
    return ' '.join(text.split())


def log_lines(source_dir):
    files = sorted((source_dir / 'pvo-wechat-auth-plugin').glob('*.cpp')) + [source_dir / 'zek' / 'zconfig.cpp']
    for path in files:
        text = path.read_text(encoding='utf-8')
        for match in STARTS.finditer(text):
            line = text.count('\n', 0, match.start()) + 1
            code = statement(text, match.end())
            yield path.relative_to(source_dir), line, first_literal(code), match.group(0)


def main():
    source_dir = pathlib.Path(sys.argv[1])
    guide_path = source_dir / 'docs' / 'admin-guide.md'
    guide = normalise(guide_path.read_text(encoding='utf-8'))
    missing = []
    without_text = []
    count = 0
    for path, line, text, call in log_lines(source_dir):
        if text is None or not text.strip():
            without_text.append(f'{path}:{line}: {call} with no fixed text')
            continue
        count += 1
        if normalise(text) not in guide:
            missing.append(f'{path}:{line}: "{text.strip()}"')
    for entry in without_text:
        print('note:', entry)
    if missing:
        print(f'{len(missing)} of {count} log lines are not in {guide_path.relative_to(source_dir)}; '
              'list each under the hint it leads to (or in the Logs section):')
        for entry in missing:
            print('  ' + entry)
        return 1
    print(f'all {count} warning and info lines of the plugin are in the guide')
    return 0


if __name__ == '__main__':
    sys.exit(main())
