#!/usr/bin/env python3
"""Names with internal linkage that two sources of one unity target share.

Unity builds compile a batch of sources as one translation unit, so a name declared in an
anonymous namespace (or `static` at namespace scope) in two files of one target clashes as
soon as the two land in one batch. Batches shift as files are added, so every such pair is
reported, not only the pairs that share a batch today. Also reported: a macro a source
defines and never undefines (it leaks into the next file of its batch).

Usage: unity_names.py ROOT   (exit 1 and one line per clash when any is found)
"""
import os
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\S')
KEYWORDS = {'const', 'constexpr', 'inline', 'static', 'extern', 'thread_local', 'mutable',
            'volatile', 'unsigned', 'signed', 'long', 'short', 'int', 'char', 'bool', 'double',
            'float', 'void', 'auto', 'struct', 'class', 'enum', 'union', 'typename', 'template',
            'operator', 'return', 'namespace', 'using', 'typedef', 'decltype', 'noexcept',
            'final', 'override', 'std', 'alignas', 'consteval', 'constinit', 'friend'}


def strip(text):
    """Comments, string and character literals and preprocessor lines removed."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            # a directive, with its continuations
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    i += 2
                    continue
                i += 1
            continue
        if c == '/' and text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if c == '/' and text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(')' + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
                continue
        if c in '"\'':
            # skip digit separators such as 1'000
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append('""')
            i = j + 1
            continue
        if c == '\n':
            line_start = True
        elif not c.isspace():
            line_start = False
        out.append(c)
        i += 1
    return ''.join(out)


def declared_name(tokens):
    """The name a namespace-scope declaration introduces, or None."""
    if not tokens:
        return None
    if tokens[0] in ('using', 'namespace') and len(tokens) > 1 and tokens[1] == 'namespace':
        return None
    if tokens[0] == 'namespace':
        return None  # an alias: the same alias twice is allowed
    if tokens[0] == 'template':
        depth = 0
        for k, t in enumerate(tokens):
            if t == '<':
                depth += 1
            elif t == '>':
                depth -= 1
                if depth == 0:
                    return declared_name(tokens[k + 1:])
        return None
    if tokens[0] == 'using' and len(tokens) > 2 and tokens[2] == '=':
        return tokens[1]
    for k, t in enumerate(tokens):
        if t in ('struct', 'class', 'enum', 'union') and k + 1 < len(tokens):
            rest = [x for x in tokens[k + 1:] if x not in ('class', 'struct')]
            if rest and re.match(r'[A-Za-z_]', rest[0]) and (len(rest) == 1 or rest[1] in ('{', ':', ';', 'final')):
                return rest[0]
            break
    # a function or a variable: the last plain name before '(' , '=', '{', '[' or ';'
    name, _ = function_or_variable(tokens)
    return name


def function_or_variable(tokens):
    """(name, terminator) of a function or variable declaration."""
    depth = 0
    last = None
    end = None
    for t in tokens:
        if t == '<':
            depth += 1
        elif t == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and t in ('(', '=', '{', '[', ';'):
            end = t
            break
        elif depth == 0 and t == '::':
            last = None
        elif re.match(r'[A-Za-z_]\w*$', t) and t not in KEYWORDS:
            last = t
    if last == 'operator' or (last and re.match(r'[A-Z][A-Z0-9_]*$', last) and last.isupper()):
        return None, None  # a macro invocation such as TEST_F(...)
    return last, end


def has_internal_linkage(statement, stack):
    """Anonymous namespace, `static`, or a const variable that is neither extern nor inline."""
    if 'anon' in stack or statement[0] == 'static':
        return True
    if statement[0] in ('struct', 'class', 'enum', 'union', 'using', 'typedef', 'template'):
        return False
    _, end = function_or_variable(statement)
    if end in (None, '('):
        return False
    head = statement[:statement.index(end)] if end in statement else statement
    return ('const' in head or 'constexpr' in head) and 'extern' not in head and 'inline' not in head


def without_leading_macros(statement):
    """Drops macro invocations written without a semicolon, such as KL_MODEL_DEFINE(...)."""
    while len(statement) > 1 and re.match(r'[A-Z][A-Z0-9_]*$', statement[0]) and statement[1] == '(':
        depth = 0
        for k in range(1, len(statement)):
            if statement[k] == '(':
                depth += 1
            elif statement[k] == ')':
                depth -= 1
                if depth == 0:
                    break
        else:
            return statement  # not closed yet
        statement = statement[k + 1:]
    return statement


def internal_names(text):
    """Names declared in anonymous namespaces or `static` at namespace scope."""
    tokens = TOKEN.findall(re.sub(r'\[\[.*?\]\]', ' ', strip(text), flags=re.S))
    names = []
    stack = []  # 'anon', 'ns' or 'block'
    statement = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        at_namespace_scope = all(s in ('anon', 'ns') for s in stack)
        if t == 'namespace' and at_namespace_scope and not without_leading_macros(statement):
            j = i + 1
            while j < len(tokens) and tokens[j] not in ('{', ';', '='):
                j += 1
            if j < len(tokens) and tokens[j] == '{':
                stack.append('anon' if j == i + 1 else 'ns')
                statement = []
                i = j + 1
                continue
        if t == '{':
            if at_namespace_scope:
                statement = without_leading_macros(statement)
            if at_namespace_scope and statement and statement[0] not in ('extern',):
                name = declared_name(statement)
                if name and has_internal_linkage(statement, stack):
                    names.append((name, None))
            elif at_namespace_scope and statement[:2] == ['extern', '""']:
                stack.append('ns')  # extern "C" { ... }
                statement = []
                i += 1
                continue
            stack.append('block')
            statement = [] if at_namespace_scope else statement
            i += 1
            continue
        if t == '}':
            if stack:
                popped = stack.pop()
                if popped != 'block' or all(s in ('anon', 'ns') for s in stack):
                    statement = []
            i += 1
            continue
        if not at_namespace_scope:
            i += 1
            continue
        if t == ';':
            statement = without_leading_macros(statement)
            name = declared_name(statement) if statement else None
            if name and has_internal_linkage(statement, stack):
                # the same alias or using-declaration twice in one namespace is allowed
                alias = ' '.join(statement) if statement[0] in ('using', 'typedef') else None
                names.append((name, alias))
            statement = []
        else:
            statement.append(t)
        i += 1
    return names


def leaked_macros(text):
    defined = re.findall(r'^\s*#\s*define\s+([A-Za-z_]\w*)', text, re.M)
    undefined = set(re.findall(r'^\s*#\s*undef\s+([A-Za-z_]\w*)', text, re.M))
    return [m for m in defined if m not in undefined]


def targets(root):
    """Unity targets: sources grouped as the build groups them."""
    groups = defaultdict(list)
    subsystems = ['core', 'ui', 'shell', 'map', 'home', 'booking', 'matching', 'trip', 'payment', 'chat',
                  'ratings', 'certification', 'profile', 'social', 'app']
    for top in ['platform'] + subsystems + ['tests/support', 'tools/simserver']:
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
            for f in files:
                if not f.endswith('.cpp'):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                if rel == os.path.join('app', 'main.cpp'):
                    continue  # the program, in no library
                parts = rel.split(os.sep)
                test = f.endswith('_test.cpp')
                if parts[0] == 'platform':
                    key = 'platform_' + parts[1] + ('_tests' if test else '')
                elif top in subsystems:
                    key = (parts[0] + '_tests') if test else 'kelo_app'
                elif top == 'tools/simserver':
                    key = 'simserver_tests' if '/tests/' in rel else 'simserver_core'
                else:
                    key = top
                groups[key].append(rel)
    return groups


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    problems = []
    for target, files in sorted(targets(root).items()):
        where = defaultdict(list)
        for rel in sorted(files):
            with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as fh:
                text = fh.read()
            for name, alias in sorted(set(internal_names(text)), key=lambda x: (x[0], x[1] or '')):
                where[name].append((rel, alias))
            for macro in leaked_macros(text):
                problems.append(f'{rel}: macro {macro} is defined and never #undef\'d (it leaks into the '
                                f'next file of its unity batch)')
        for name, places in sorted(where.items()):
            files_with = sorted({rel for rel, _ in places})
            aliases = {alias for _, alias in places}
            if len(files_with) > 1 and not (len(aliases) == 1 and None not in aliases):
                problems.append(f'{target}: internal name "{name}" in ' + ', '.join(files_with))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
