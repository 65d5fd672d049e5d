#!/usr/bin/python3
"""Fails on a capturing lambda written inside a co_await expression.

GCC 12 destroys such a lambda twice when the awaited task resumes the
coroutine: a captured shared_ptr loses one count too many and its object is
freed while another owner still holds it. Name the lambda in a statement of
its own and pass the name. Lambdas that capture only references or `this`
have nothing to destroy and pass.

Usage: check_coroutine_sources.py DIR...
"""
import pathlib
import re
import sys

LAMBDA = re.compile(r'\[([^\[\]]*)\]\s*(?:\([^()]*\)\s*)?(?:mutable\s*)?(?:->[^{;]*)?\{')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def statement_end(text, start):
    """Index of the `;` (or unmatched closing bracket) that ends the expression."""
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth < 0:
                return i
        elif c == ';' and depth == 0:
            return i
    return len(text)


def offences(text):
    # Comments go, keeping the line count, so that prose cannot match.
    code = COMMENT.sub(lambda m: '\n' * m.group(0).count('\n'), text)
    for await_ in re.finditer(r'\bco_await\b', code):
        expression = code[await_.end():statement_end(code, await_.end())]
        for lam in LAMBDA.finditer(expression):
            captures = [c.strip() for c in lam.group(1).split(',') if c.strip()]
            owned = [c for c in captures if not (c.startswith('&') or c == 'this')]
            if owned:
                yield code.count('\n', 0, await_.start()) + 1, ', '.join(owned)


def main(dirs):
    found = 0
    for root in dirs:
        for path in sorted(pathlib.Path(root).rglob('*')):
            if path.suffix not in ('.cpp', '.h'):
                continue
            for line, captures in offences(path.read_text(encoding='utf-8')):
                print(f'{path}:{line}: lambda capturing {captures} inside co_await; name it first')
                found += 1
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
