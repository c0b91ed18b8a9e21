#!/usr/bin/env python3
"""Message catalogue generator and data check.

Reads the key registry (l10n/message_keys.json) and one JSON file per locale
(l10n/app_<locale>.json) and either checks them (--check, which also holds each
locale to its sample texts, l10n/samples_<locale>.json) or writes the typed C++
accessors (--header/--source). Only Python's standard library is used.

Message syntax of parameterised keys (plain keys are literal text):
  {name}                   the argument as text (integers in plain digits)
  {name, number}           an integer in the locale's decimal format
  {name, plural, one{..} other{..}}   forms zero, one, two, few, many, other
  {name, select, yearly{..} other{..}}
  '{' '}' quote braces, '' is one straight apostrophe.
The generated patterns refer to arguments by position ({0}, {1, number}, ...).
"""

import argparse
import json
import os
import re
import sys

LOCALES = ["en", "ar", "de", "en_XA", "es", "fr", "it", "ja", "ko", "nl", "pl", "pt", "pt_BR", "tr", "zh", "zh_Hans"]
KINDS = ("text", "value", "integer")
PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
META_KEYS = ("@@locale", "@@extends", "@@fallbackLocale", "@@pseudoOf")
# Locales whose CLDR rule puts 0 in "one", with the words that spell the number one.
# A one text there that states the number one would show "1" for 0.
ZERO_IS_ONE = {"fr": ("un", "une"), "pt": ("um", "uma"), "pt_BR": ("um", "uma")}
CPP_RESERVED = {"and", "auto", "bool", "break", "case", "catch", "char", "class", "const", "continue", "default",
                "delete", "do", "double", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
                "friend", "goto", "if", "inline", "int", "long", "namespace", "new", "not", "operator", "or",
                "private", "protected", "public", "register", "return", "short", "signed", "sizeof", "static",
                "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typename", "union",
                "unsigned", "using", "virtual", "void", "volatile", "while", "args", "key"}
IDENT = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")

PSEUDO_OPEN = "\u27e6"
PSEUDO_CLOSE = "\u27e7"
PSEUDO_FILLER = "\u2013"
PSEUDO_LETTERS = dict(zip(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
    "\u00c4\u0181\u00c7\u00d0\u00cb\u0191\u0120\u0124\u00cf\u0134\u0136\u013b\u1e40\u00d1\u00d6\u00de\u01ea\u0154\u0160\u0162\u00dc\u1e7c\u0174\u1e8a\u0178\u017d"
    "\u00e4\u0180\u00e7\u00f0\u00eb\u0192\u0121\u0125\u00ef\u0135\u0137\u013c\u1e41\u00f1\u00f6\u00fe\u01eb\u0155\u0161\u0163\u00fc\u1e7d\u0175\u1e8b\u00ff\u017e"))


class DataError(Exception):
    pass


# ---- message parsing -------------------------------------------------------

def parse_message(text):
    """Parses a pattern into a list of nodes: str, ("arg", name, number), ("choice", kind, name, [(form, nodes)])."""
    nodes, pos = _parse_nodes(text, 0, top=True)
    if pos != len(text):
        raise DataError("unbalanced '}' at %d" % pos)
    return nodes


def _parse_nodes(text, pos, top):
    nodes = []
    lit = []
    n = len(text)
    while pos < n:
        c = text[pos]
        if c == "'":
            if pos + 1 < n and text[pos + 1] == "'":
                lit.append("'")
                pos += 2
            elif pos + 1 < n and text[pos + 1] in "{}":
                end = pos + 1
                quoted = []
                while end < n:
                    if text[end] == "'":
                        if end + 1 < n and text[end + 1] == "'":
                            quoted.append("'")
                            end += 2
                            continue
                        break
                    quoted.append(text[end])
                    end += 1
                if end >= n:
                    raise DataError("unterminated quote")
                lit.append("".join(quoted))
                pos = end + 1
            else:
                lit.append("'")
                pos += 1
        elif c == "{":
            if lit:
                nodes.append("".join(lit))
                lit = []
            node, pos = _parse_argument(text, pos + 1)
            nodes.append(node)
        elif c == "}":
            if top:
                raise DataError("unbalanced '}'")
            break
        else:
            lit.append(c)
            pos += 1
    if lit:
        nodes.append("".join(lit))
    return nodes, pos


def _skip_ws(text, pos):
    while pos < len(text) and text[pos] in " \t":
        pos += 1
    return pos


def _parse_argument(text, pos):
    m = re.compile(r"\s*([A-Za-z0-9_]+)\s*").match(text, pos)
    if not m:
        raise DataError("argument name expected at %d" % pos)
    name = m.group(1)
    pos = m.end()
    if pos < len(text) and text[pos] == "}":
        return ("arg", name, False), pos + 1
    if pos >= len(text) or text[pos] != ",":
        raise DataError("',' or '}' expected after {%s" % name)
    m = re.compile(r"\s*(number|plural|select)\s*").match(text, pos + 1)
    if not m:
        raise DataError("unknown argument type in {%s" % name)
    kind = m.group(1)
    pos = m.end()
    if kind == "number":
        if pos >= len(text) or text[pos] != "}":
            raise DataError("'}' expected after {%s, number" % name)
        return ("arg", name, True), pos + 1
    if pos >= len(text) or text[pos] != ",":
        raise DataError("forms expected in {%s, %s" % (name, kind))
    pos += 1
    forms = []
    while True:
        pos = _skip_ws(text, pos)
        if pos < len(text) and text[pos] == "}":
            pos += 1
            break
        m = re.compile(r"([A-Za-z0-9_]+)\s*\{").match(text, pos)
        if not m:
            raise DataError("form expected in {%s, %s at %d" % (name, kind, pos))
        form = m.group(1)
        body, pos = _parse_nodes(text, m.end(), top=False)
        if pos >= len(text) or text[pos] != "}":
            raise DataError("unterminated form %s" % form)
        pos += 1
        if any(f == form for f, _ in forms):
            raise DataError("form %s given twice" % form)
        forms.append((form, body))
    return ("choice", kind, name, forms), pos


def escape_literal(s):
    out = s.replace("'", "''")
    return re.sub(r"[{}]+", lambda m: "'" + m.group(0) + "'", out)


def render(nodes, index_of):
    """Renders nodes back to pattern text; index_of maps an argument name to its written token."""
    out = []
    for node in nodes:
        if isinstance(node, str):
            out.append(escape_literal(node))
        elif node[0] == "arg":
            out.append("{" + index_of(node[1]) + (", number" if node[2] else "") + "}")
        else:
            _, kind, name, forms = node
            out.append("{" + index_of(name) + ", " + kind + ", " +
                       " ".join(f + "{" + render(b, index_of) + "}" for f, b in forms) + "}")
    return "".join(out)


def used_args(nodes, acc):
    for node in nodes:
        if isinstance(node, str):
            continue
        if node[0] == "arg":
            acc.append((node[1], "number" if node[2] else "plain"))
        else:
            acc.append((node[2], node[1]))
            for _, body in node[3]:
                used_args(body, acc)
    return acc


def choices(nodes, acc):
    for node in nodes:
        if not isinstance(node, str) and node[0] == "choice":
            acc.append(node)
            for _, body in node[3]:
                choices(body, acc)
    return acc


# ---- pseudo-English --------------------------------------------------------

def utf16_len(s):
    return len(s.encode("utf-16-le")) // 2


def filler_count(length):
    return min(12, max(2, (3 * length + 9) // 10))


def pseudo_letters(s):
    return "".join(PSEUDO_LETTERS.get(c, c) for c in s)


def pseudo_plain(text, filler=None):
    n = filler if filler is not None else filler_count(utf16_len(text))
    return PSEUDO_OPEN + pseudo_letters(text) + " " + PSEUDO_FILLER * n + PSEUDO_CLOSE


def pseudo_pattern(nodes, filler=None):
    """Pseudo form of a message without plural or select; None for one with them."""
    if any(not isinstance(n, str) and n[0] == "choice" for n in nodes):
        return None
    length = 0
    out = [PSEUDO_OPEN]
    for node in nodes:
        if isinstance(node, str):
            length += utf16_len(node)
            out.append(pseudo_letters(node))
        else:
            # A placeholder counts as its written token: the name in braces.
            length += utf16_len(node[1]) + 2
            out.append(node)
    n = filler if filler is not None else filler_count(length)
    out.append(" " + PSEUDO_FILLER * n + PSEUDO_CLOSE)
    merged = []
    for node in out:
        if isinstance(node, str) and merged and isinstance(merged[-1], str):
            merged[-1] += node
        else:
            merged.append(node)
    return merged


# ---- loading and checking --------------------------------------------------

def _unique_members(pairs):
    # A key given twice would silently answer with its last text, as after a bad merge.
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise DataError("%s given twice" % key)
        seen[key] = value
    return seen


def load_json(path):
    with open(path, encoding="utf-8") as f:
        try:
            return json.load(f, object_pairs_hook=_unique_members)
        except (json.JSONDecodeError, DataError) as e:
            raise DataError("%s: %s" % (path, e))


def load_registry(path):
    data = load_json(path)
    keys = data.get("keys")
    if not isinstance(keys, dict) or not keys:
        raise DataError("registry has no keys")
    registry = {}
    for name, args in keys.items():
        if not IDENT.match(name):
            raise DataError("bad key name %r" % name)
        if not isinstance(args, list):
            raise DataError("%s: argument list expected" % name)
        parsed = []
        for a in args:
            m = re.match(r"^([A-Za-z][A-Za-z0-9]*):(\w+)$", a) if isinstance(a, str) else None
            if not m or m.group(2) not in KINDS:
                raise DataError("%s: bad argument %r" % (name, a))
            if m.group(1) in CPP_RESERVED:
                raise DataError("%s: argument name %s is reserved in C++" % (name, m.group(1)))
            if any(p[0] == m.group(1) for p in parsed):
                raise DataError("%s: argument %s given twice" % (name, m.group(1)))
            parsed.append((m.group(1), m.group(2)))
        registry[name] = parsed
    # Keys of their own whose text, unless a locale says otherwise, is that of a named key.
    twins = data.get("twins", {})
    for name, target in twins.items():
        if not IDENT.match(name) or name in registry:
            raise DataError("twin %r must be a new key name" % name)
        if target not in registry or target in twins:
            raise DataError("twin %s names unknown key %r" % (name, target))
    for name, target in twins.items():
        registry[name] = registry[target]
    fillers = data.get("pseudoFiller", {})
    for name, n in fillers.items():
        if name not in registry or not isinstance(n, int) or n < 0:
            raise DataError("bad pseudoFiller entry %r" % name)
    return registry, fillers, twins


def check_entry(locale, key, args, text, errors):
    if not isinstance(text, str):
        errors.append("%s/%s: text expected" % (locale, key))
        return None
    if not args:
        return text
    try:
        nodes = parse_message(text)
    except DataError as e:
        errors.append("%s/%s: %s" % (locale, key, e))
        return None
    kinds = dict(args)
    seen = set()
    for name, use in used_args(nodes, []):
        if name not in kinds:
            errors.append("%s/%s: unknown placeholder {%s}" % (locale, key, name))
            continue
        seen.add(name)
        if use in ("number", "plural") and kinds[name] != "integer":
            errors.append("%s/%s: {%s} is used as %s but is %s" % (locale, key, name, use, kinds[name]))
    for name, _ in args:
        if name not in seen:
            errors.append("%s/%s: argument {%s} is never used" % (locale, key, name))
    for _, kind, name, forms in choices(nodes, []):
        names = [f for f, _ in forms]
        if "other" not in names:
            errors.append("%s/%s: %s of {%s} has no other form" % (locale, key, kind, name))
        if kind == "plural":
            for f in names:
                if f not in PLURAL_FORMS:
                    errors.append("%s/%s: unknown plural form %s" % (locale, key, f))
    return nodes


def literals(nodes, acc):
    """Every literal piece of a parsed message, nested choices included."""
    for node in nodes:
        if isinstance(node, str):
            acc.append(node)
        elif node[0] == "choice":
            for _, body in node[3]:
                literals(body, acc)
    return acc


def states_one(text, words):
    if re.search(r"(?<![0-9.,\u00a0\u202f])1(?![0-9])", text):
        return True
    return any(re.search(r"(?<!\w)%s(?!\w)" % w, text, re.IGNORECASE) for w in words)


def check_zero_forms(locale, key, nodes, errors):
    """Where 0 is "one", a one text that states the number one needs a zero text."""
    words = ZERO_IS_ONE.get(locale)
    if words is None or not isinstance(nodes, list):
        return
    for _, kind, name, forms in choices(nodes, []):
        given = dict(forms)
        if kind != "plural" or "zero" in given or "one" not in given:
            continue
        if states_one(" ".join(literals(given["one"], [])), words):
            errors.append("%s/%s: the one text of {%s} states the number one, and 0 takes it: "
                          "give a zero text" % (locale, key, name))


def load_locales(l10n_dir, registry, fillers, twins):
    """Returns (entries per locale {key: parsed}, metadata, errors)."""
    errors = []
    files = {}
    for locale in LOCALES:
        path = os.path.join(l10n_dir, "app_%s.json" % locale)
        if not os.path.exists(path):
            errors.append("missing file app_%s.json" % locale)
            files[locale] = {"@@locale": locale}
            continue
        files[locale] = load_json(path)
    present = {f[4:-5] for f in os.listdir(l10n_dir) if f.startswith("app_") and f.endswith(".json")}
    for extra in sorted(present - set(LOCALES)):
        errors.append("app_%s.json is not a supported locale" % extra)

    entries = {}
    meta = {}
    for locale in LOCALES:
        data = files[locale]
        if data.get("@@locale") != locale:
            errors.append("app_%s.json: @@locale must be %r" % (locale, locale))
        m = {k: data[k] for k in META_KEYS if k in data}
        for k in data:
            if k.startswith("@@") and k not in META_KEYS:
                errors.append("app_%s.json: unknown metadata %s" % (locale, k))
        for k in ("@@extends", "@@fallbackLocale", "@@pseudoOf"):
            if k in m and m[k] not in LOCALES:
                errors.append("app_%s.json: %s names unknown locale %r" % (locale, k, m[k]))
        meta[locale] = m
        own = {}
        for key, text in data.items():
            if key.startswith("@@"):
                continue
            if key not in registry:
                errors.append("app_%s.json: %s is not a registered key" % (locale, key))
                continue
            parsed = check_entry(locale, key, registry[key], text, errors)
            if parsed is not None:
                own[key] = parsed
                if registry[key]:
                    check_zero_forms(locale, key, parsed, errors)
        if "@@pseudoOf" in m:
            if own:
                errors.append("app_%s.json: a generated locale holds no texts" % locale)
        entries[locale] = own

    # English texts keep the house style: typographic apostrophe and ellipsis.
    for key, parsed in entries["en"].items():
        text = files["en"][key]
        if "'" in (text if not registry[key] else "".join(n for n in parsed if isinstance(n, str))):
            errors.append("app_en.json/%s: straight apostrophe, use \u2019" % key)
        if "..." in text:
            errors.append("app_en.json/%s: three dots, use \u2026" % key)

    # Generated pseudo locales.
    for locale in LOCALES:
        source = meta[locale].get("@@pseudoOf")
        if not source:
            continue
        for key, parsed in entries[source].items():
            if not registry[key]:
                entries[locale][key] = pseudo_plain(parsed, fillers.get(key))
            else:
                p = pseudo_pattern(parsed, fillers.get(key))
                if p is not None:
                    entries[locale][key] = p

    # Each locale must answer every key through its chain of bases.
    for locale in LOCALES:
        chain = resolution_chain(locale, meta, errors)
        if any("@@fallbackLocale" in meta[c] for c in chain):
            continue
        missing = [k for k in registry if k not in twins and not any(k in entries[c] for c in chain)]
        if missing:
            errors.append("app_%s.json: %d keys without text, e.g. %s" % (locale, len(missing), ", ".join(missing[:8])))
    return entries, meta, errors


def resolution_chain(locale, meta, errors=None):
    chain = []
    queue = [locale]
    while queue:
        c = queue.pop(0)
        if c in chain:
            if errors is not None and c == locale:
                errors.append("app_%s.json: circular base" % locale)
            continue
        chain.append(c)
        for k in ("@@extends", "@@pseudoOf", "@@fallbackLocale"):
            if k in meta[c]:
                queue.append(meta[c][k])
    return chain


# ---- sample texts ----------------------------------------------------------
#
# samples_<locale>.json lists texts that the locale's glossary and style rules give as
# samples (glossary entries, convention examples, quoted messages). Each must appear in
# some text of the locale; {1}, {2}, ... stand for a message's arguments, and any slot
# of a sample matches any argument of a text. The glossary's "Reviewed exceptions" section names the samples that are
# deliberately not followed, each with its reason.

EXCEPTIONS_HEADING = "## Reviewed exceptions"
EXCEPTION_LINE = re.compile(r"^- `(.+)`\s+\u2014\s+(\S.*)$")
SLOT = re.compile(r"\{[0-9]+\}")


def expansions(nodes, args, limit=4096):
    """Every text a parsed message can give, its arguments written {1}, {2}, ...

    An integer argument is also written as the digit 1, so that a sample may quote a
    message at the count 1.
    """
    position = {name: str(i + 1) for i, (name, _) in enumerate(args)}
    kinds = dict(args)

    def spell(name):
        token = "{" + position[name] + "}"
        return [token, "1"] if kinds[name] == "integer" else [token]

    def walk(nodes):
        texts = [""]
        for node in nodes:
            if isinstance(node, str):
                options = [node]
            elif node[0] == "arg":
                options = spell(node[1])
            else:
                options = [t for _, body in node[3] for t in walk(body)]
            texts = [t + o for t in texts for o in options][:limit]
        return texts

    return walk(nodes)


def locale_texts(locale, registry, entries, meta):
    """The texts a locale answers with, through its chain of bases, expanded."""
    chain = resolution_chain(locale, meta)
    out = []
    for key, args in registry.items():
        for c in chain:
            if key in entries[c]:
                value = entries[c][key]
                out.extend(expansions(value, args) if args else [value])
                break
    return out


def any_slot(text):
    """A sample names the arguments of a message it does not identify: any slot matches any slot."""
    return SLOT.sub("{}", text)


def load_exceptions(path):
    """The reviewed exceptions of a glossary: {sample: reason}."""
    if not os.path.exists(path):
        return {}, []
    found, errors, inside = {}, [], False
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("## "):
                inside = line.strip() == EXCEPTIONS_HEADING
                continue
            if not inside or not line.startswith("- "):
                continue
            m = EXCEPTION_LINE.match(line)
            if not m:
                errors.append("%s:%d: exception expected as - `text` \u2014 reason" % (os.path.basename(path), n))
                continue
            found[m.group(1).replace("\\n", "\n")] = m.group(2)
    return found, errors


def check_samples(l10n_dir, registry, entries, meta):
    errors = []
    for locale in LOCALES:
        path = os.path.join(l10n_dir, "samples_%s.json" % locale)
        glossary = os.path.join(l10n_dir, "glossary_%s.md" % locale)
        if not os.path.exists(path):
            if os.path.exists(glossary):
                errors.append("samples_%s.json is missing beside glossary_%s.md" % (locale, locale))
            continue
        data = load_json(path)
        samples = data.get("samples") if isinstance(data, dict) else None
        if not isinstance(samples, list) or data.get("@@locale") != locale or \
                not all(isinstance(s, str) and s for s in samples):
            errors.append("samples_%s.json: @@locale %r and a list of texts expected" % (locale, locale))
            continue
        exceptions, bad = load_exceptions(glossary)
        errors.extend(bad)
        haystack = "\n\0".join(any_slot(t) for t in locale_texts(locale, registry, entries, meta))
        missing = [s for s in samples if any_slot(s) not in haystack]
        for s in missing:
            if s not in exceptions:
                errors.append("samples_%s.json: %r appears in no %s text" % (locale, s, locale))
        listed = set(samples)
        for s in exceptions:
            if s not in listed:
                errors.append("glossary_%s.md: exception %r is not a sample" % (locale, s))
            elif s not in missing:
                errors.append("glossary_%s.md: exception %r now appears in a text; drop it" % (locale, s))
    return errors


# ---- texts as the user gets them -------------------------------------------
#
# Three checks read each catalogue as a user of the locale gets it: a regional
# variant's own texts over those of its base (zh_Hans over zh, pt_BR over pt).

ONE_TERM_HEADING = "## One term"
TERM_EXCEPTIONS_HEADING = "## Reviewed term exceptions"
TERM_LINE = re.compile(r"^- `([^`]+)` \u2014 not (`[^`]+`(?:, `[^`]+`)*)$")
TERM_EXCEPTION_LINE = re.compile(r"^- `([A-Za-z][A-Za-z0-9]*)` `([^`]+)`\s+\u2014\s+(\S.*)$")
# Languages that write the typographic apostrophe in elisions and before suffixes.
APOSTROPHE_LOCALES = ("fr", "it", "nl", "tr")
# Languages with a dual: a count of 2 takes the dual noun, written without the number.
DUAL_LOCALES = ("ar",)
ARABIC_WORD = re.compile(r"[\u0621-\u064a\u0671-\u06d3][\u0621-\u0652\u0670-\u06d3\u0640]*")
ARABIC_MARKS = re.compile(r"[\u064b-\u0652\u0670\u0640]")
# Words that may follow a count without being the counted noun: prepositions and
# conjunctions ("2 من 5"), adverbs ("{count} نهائيًا") and "أخرى" in "+2 أخرى"; without marks.
ARABIC_NOT_NOUNS = {"من", "في", "إلى", "على", "عن", "أو", "و", "أخرى", "فقط", "نهائيا", "تقريبا"}


def effective_entries(locale, registry, twins, entries, meta):
    """{key: parsed text} a locale answers with through its chain of bases, English aside.

    A twin that answers with its named key's text is left out: that text is the named key's."""
    chain = [c for c in resolution_chain(locale, meta) if c != "en" and "@@pseudoOf" not in meta[c]]
    out = {}
    for key in registry:
        for c in chain:
            if key in entries[c]:
                out[key] = entries[c][key]
                break
            if key in twins and twins[key] in entries[c]:
                break
    return out


def flat_text(value):
    """The literal text of a message: plain texts as they are, forms one per line."""
    if isinstance(value, str):
        return value
    return "\n".join(literals(value, []))


def glossary_for(l10n_dir, locale, meta):
    """The glossary a locale follows: its own, else that of its nearest base."""
    for c in resolution_chain(locale, meta):
        path = os.path.join(l10n_dir, "glossary_%s.md" % c)
        if c != "en" and os.path.exists(path):
            return path
    return None


def load_terms(path):
    """The one-term entries and reviewed term exceptions of a glossary."""
    terms, exceptions, errors, section = [], {}, [], None
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("## "):
                section = line.strip()
                continue
            if not line.startswith("- "):
                continue
            if section == ONE_TERM_HEADING:
                m = TERM_LINE.match(line)
                if not m:
                    errors.append("%s:%d: term expected as - `term` \u2014 not `rival`, `rival`" % (name, n))
                    continue
                rivals = re.findall(r"`([^`]+)`", m.group(2))
                if any(m.group(1) == r for r in rivals):
                    errors.append("%s:%d: %r is its own rival" % (name, n, m.group(1)))
                terms.append((m.group(1), rivals))
            elif section == TERM_EXCEPTIONS_HEADING:
                m = TERM_EXCEPTION_LINE.match(line)
                if not m:
                    errors.append("%s:%d: term exception expected as - `key` `rival` \u2014 reason" % (name, n))
                    continue
                exceptions[(m.group(1), m.group(2))] = m.group(3)
    return terms, exceptions, errors


def word_spans(word, text):
    """Where the word stands in the text; in alphabetic scripts letters next to it make it another word."""
    if re.match(r"^[^\W\d_]", word) and not re.match(r"^[\u2e80-\u9fff\uac00-\ud7af]", word):
        variants = {word, word[:1].upper() + word[1:]}
        pattern = r"(?<!\w)(?:%s)(?!\w)" % "|".join(re.escape(v) for v in variants)
    else:
        pattern = re.escape(word)
    return [m.span() for m in re.finditer(pattern, text)]


def uses_rival(rival, term, text):
    """A rival counts unless it is cut out of the term: 密钥 in 通行密钥, 密钥登录 in 通行密钥登录.

    A rival that holds the whole term still counts (电子邮件 beside the term 邮件)."""
    terms = word_spans(term, text)

    def cut_from_term(start, end):
        return any(a < end and start < b and not (start <= a and b <= end) for a, b in terms)

    return any(not cut_from_term(start, end) for start, end in word_spans(rival, text))


def check_terms(l10n_dir, registry, twins, entries, meta):
    """One term per glossary entry: a rival of a term in no text, unless reviewed."""
    errors = []
    for locale in LOCALES:
        if locale == "en" or "@@pseudoOf" in meta[locale]:
            continue
        path = glossary_for(l10n_dir, locale, meta)
        if path is None:
            continue
        terms, exceptions, bad = load_terms(path)
        errors.extend("%s (%s)" % (e, locale) for e in bad)
        texts = effective_entries(locale, registry, twins, entries, meta)
        used = set()
        for key, value in texts.items():
            text = flat_text(value)
            for term, rivals in terms:
                for rival in rivals:
                    if not uses_rival(rival, term, text):
                        continue
                    if (key, rival) in exceptions:
                        used.add((key, rival))
                    else:
                        errors.append("%s/%s: %r beside the term %r; use the term or list a reviewed term exception"
                                      % (locale, key, rival, term))
        for key, rival in exceptions:
            if (key, rival) in used:
                continue
            owner = os.path.basename(path)
            if key not in texts:
                errors.append("%s: term exception names unknown key %s (%s)" % (owner, key, locale))
            else:
                errors.append("%s: term exception %s %r no longer applies (%s); drop it" % (owner, key, rival, locale))
    return errors


def check_apostrophes(entries):
    """The typographic apostrophe in every text where the language writes one.

    A quoted sample with a straight one is a reviewed exception of the glossary, not a licence
    for the text: one sentence, one screen, one apostrophe."""
    errors = []
    for locale in APOSTROPHE_LOCALES:
        for key, value in entries[locale].items():
            if "'" in flat_text(value):
                errors.append("%s/%s: straight apostrophe, use \u2019" % (locale, key))
    return errors


def form_at_two(forms):
    """The form the client's formatter shows at 2: two, else few, else other."""
    given = dict(forms)
    for name in ("two", "few", "other"):
        if name in given:
            return name, given[name]
    return None, []


def counted_nouns(nodes, name):
    """The words written right after the count in a form: the nouns it counts."""
    text = "".join(n if isinstance(n, str) else ("\x01" if n[0] == "arg" and n[1] == name else "\x02")
                   for n in nodes)
    found = []
    for m in re.finditer(r"(?:\x01|(?<![0-9])2(?![0-9]))[ \u00a0]*", text):
        word = ARABIC_WORD.match(text, m.end())
        if word and ARABIC_MARKS.sub("", word.group(0)) not in ARABIC_NOT_NOUNS:
            found.append(word.group(0))
    return found


def check_duals(registry, entries):
    """At 2 a counted noun takes the dual: the form shown at 2 gives no count with a noun."""
    errors = []
    for locale in DUAL_LOCALES:
        for key, value in entries[locale].items():
            if not registry[key]:
                continue
            for _, kind, name, forms in choices(value, []):
                if kind != "plural":
                    continue
                form, body = form_at_two(forms)
                nouns = counted_nouns(body, name)
                if nouns:
                    errors.append("%s/%s: at 2 the %s form counts %s; give a two form with the dual"
                                  % (locale, key, form, nouns[0]) if form != "two" else
                                  "%s/%s: the two form counts %s; the dual stands without the number"
                                  % (locale, key, nouns[0]))
    return errors


# ---- C++ output ------------------------------------------------------------

def cpp_u16(s):
    out = ['u"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        elif 0x20 <= o < 0x7f:
            out.append(ch)
        elif o <= 0xFFFF:
            out.append("\\u%04X" % o)
        else:
            out.append("\\U%08X" % o)
    out.append('"')
    return "".join(out)


CPP_TYPES = {"text": "const QString&", "value": "const QVariant&", "integer": "qint64"}


def generate(registry, twins, entries, meta, header_path, source_path):
    keys = list(registry)
    pool = []
    pool_index = {}

    def intern(text):
        if text not in pool_index:
            pool_index[text] = len(pool)
            pool.append(text)
        return pool_index[text]

    tables = []
    for locale in LOCALES:
        chain = resolution_chain(locale, meta)
        row = []
        for key in keys:
            args = registry[key]
            value = None
            for c in chain:
                if key in entries[c]:
                    value = entries[c][key]
                    break
                if key in twins and twins[key] in entries[c]:
                    value = entries[c][twins[key]]
                    break
            if value is None:
                raise DataError("%s/%s has no text" % (locale, key))
            if args:
                order = {name: str(i) for i, (name, _) in enumerate(args)}
                value = render(value, lambda n: order[n])
            row.append(intern(value))
        tables.append(row)
    if len(pool) >= 65535:
        raise DataError("text pool too large for 16-bit indices")

    h = []
    h.append("// Generated by tools/l10n/generate_catalogue.py from l10n/*.json. Do not edit.")
    h.append("#pragma once\n")
    h.append('#include "l10n/catalogue_locale.h"')
    h.append('#include "l10n/message_format.h"\n')
    h.append("#include <QString>\n#include <QVariant>\n\n#include <initializer_list>\n")
    h.append("class QWidget;\n")
    h.append("namespace velquin {\n")
    h.append("// The message catalogue: one accessor per key, texts of one locale.")
    h.append("class AppLocalizations {")
    h.append("public:")
    h.append("    explicit AppLocalizations(l10n::CatalogueLocale locale);")
    h.append("    // Canonical name of the locale: \"en\", \"en_XA\", \"pt_BR\", ...")
    h.append("    QString localeName() const { return l10n::catalogueLocaleName(locale_); }")
    h.append("    l10n::CatalogueLocale catalogueLocale() const { return locale_; }")
    h.append("    bool operator==(const AppLocalizations& other) const { return locale_ == other.locale_; }")
    h.append("    // The catalogue of the nearest localisation scope above the widget; the program's")
    h.append("    // current catalogue under none (a block built before it was placed).")
    h.append("    static AppLocalizations of(const QWidget* place);")
    h.append("    // The program's current catalogue, kept by the root as the language changes.")
    h.append("    static AppLocalizations current();")
    h.append("    static void setCurrent(const AppLocalizations& catalogue);\n")
    h.append("    // Registry access for checks: key names, argument counts, the stored pattern.")
    h.append("    static constexpr int keyCount = %d;" % len(keys))
    h.append("    // The named keys come first; the rest carry the text of a named key unless a locale differs.")
    h.append("    static constexpr int namedKeyCount = %d;" % (len(keys) - len(twins)))
    h.append("    static const char* keyName(int key);")
    h.append("    static int argumentCount(int key);")
    h.append("    QString patternAt(int key) const;\n")
    for key in keys:
        args = registry[key]
        if args:
            params = ", ".join("%s %s" % (CPP_TYPES[k], n) for n, k in args)
            h.append("    QString %s(%s) const;" % (key, params))
        else:
            h.append("    QString %s() const;" % key)
    h.append("\nprivate:")
    h.append("    QString text(int key) const;")
    h.append("    QString format(int key, std::initializer_list<l10n::MessageArg> args) const;")
    h.append("    l10n::CatalogueLocale locale_;")
    h.append("};\n")
    for locale in LOCALES:
        cls = "AppLocalizations" + "".join(p[:1].upper() + p[1:].lower() for p in locale.split("_"))
        base = "AppLocalizations"
        m = meta[locale]
        if "@@extends" in m or "@@pseudoOf" in m:
            b = m.get("@@extends") or m.get("@@pseudoOf")
            base = "AppLocalizations" + "".join(p[:1].upper() + p[1:].lower() for p in b.split("_"))
        enum = "".join(p[:1].upper() + p[1:].lower() for p in locale.split("_"))
        h.append("class %s : public %s {" % (cls, base))
        h.append("public:")
        h.append("    %s() : %s(l10n::CatalogueLocale::%s) {}" % (cls, base, enum))
        h.append("protected:")
        h.append("    explicit %s(l10n::CatalogueLocale locale) : %s(locale) {}" % (cls, base))
        h.append("};\n")
    h.append("} // namespace velquin")

    s = []
    s.append("// Generated by tools/l10n/generate_catalogue.py from l10n/*.json. Do not edit.")
    s.append('#include "l10n/app_localizations.h"\n')
    s.append('#include "l10n/message_format.h"\n')
    s.append("#include <cstdint>\n")
    s.append("namespace velquin {\nnamespace {\n")
    # One array of texts and one of offsets, not a table of pointers: the
    # loader has nothing to relocate, and only the pages of texts that are
    # read come into memory.
    s.append("// The texts one after another, each ended by a zero; text i starts at kTextStarts[i].")
    s.append("const char16_t kTexts[] =")
    starts = []
    offset = 0
    for text in pool:
        starts.append(offset)
        offset += utf16_len(text) + 1
        s.append('    %s u"\\0"' % cpp_u16(text))
    s.append(";\n")
    starts.append(offset)
    s.append("const std::uint32_t kTextStarts[] = {")
    for i in range(0, len(starts), 16):
        s.append("    " + ", ".join(str(x) for x in starts[i:i + 16]) + ",")
    s.append("};\n")
    s.append("const std::uint16_t kTables[%d][%d] = {" % (len(LOCALES), len(keys)))
    for locale, row in zip(LOCALES, tables):
        s.append("    // %s" % locale)
        s.append("    {")
        for i in range(0, len(row), 24):
            s.append("        " + ", ".join(str(x) for x in row[i:i + 24]) + ",")
        s.append("    },")
    s.append("};\n")
    s.append("const char kKeyNames[] =")
    name_starts = []
    offset = 0
    for i in range(0, len(keys), 6):
        s.append("    " + " ".join('"%s\\0"' % k for k in keys[i:i + 6]))
        for k in keys[i:i + 6]:
            name_starts.append(offset)
            offset += len(k) + 1
    s.append(";\n")
    s.append("const std::uint32_t kKeyNameStarts[] = {")
    for i in range(0, len(name_starts), 16):
        s.append("    " + ", ".join(str(x) for x in name_starts[i:i + 16]) + ",")
    s.append("};\n")
    s.append("const std::uint8_t kArgCounts[] = {")
    counts = [str(len(registry[k])) for k in keys]
    for i in range(0, len(counts), 40):
        s.append("    " + ", ".join(counts[i:i + 40]) + ",")
    s.append("};\n")
    s.append("static_assert(sizeof(kTables) / sizeof(kTables[0]) == l10n::kCatalogueLocaleCount);")
    # The offsets hold only if every text compiled to the length counted here.
    s.append("static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == %d);" % (starts[-1] + 1))
    s.append("static_assert(sizeof(kKeyNames) == %d);" % (offset + 1))
    s.append("} // namespace\n")
    s.append("AppLocalizations::AppLocalizations(l10n::CatalogueLocale locale) : locale_(locale) {}\n")
    s.append("const char* AppLocalizations::keyName(int key) {")
    s.append("    return key >= 0 && key < keyCount ? kKeyNames + kKeyNameStarts[key] : nullptr;")
    s.append("}")
    s.append("int AppLocalizations::argumentCount(int key) { return key >= 0 && key < keyCount ? kArgCounts[key] : -1; }")
    s.append("QString AppLocalizations::patternAt(int key) const {")
    s.append("    return key >= 0 && key < keyCount ? text(key) : QString();")
    s.append("}")
    s.append("QString AppLocalizations::text(int key) const {")
    s.append("    const std::uint16_t index = kTables[static_cast<int>(locale_)][key];")
    s.append("    return QString::fromUtf16(kTexts + kTextStarts[index], kTextStarts[index + 1] - kTextStarts[index] - 1);")
    s.append("}")
    s.append("QString AppLocalizations::format(int key, std::initializer_list<l10n::MessageArg> args) const {")
    s.append("    return l10n::formatMessage(text(key), localeName(), args);")
    s.append("}\n")
    for i, key in enumerate(keys):
        args = registry[key]
        if args:
            params = ", ".join("%s %s" % (CPP_TYPES[k], n) for n, k in args)
            conv = ", ".join(("l10n::MessageArg(%s.toString())" if k == "value" else "l10n::MessageArg(%s)") % n
                             for n, k in args)
            s.append("QString AppLocalizations::%s(%s) const { return format(%d, {%s}); }" % (key, params, i, conv))
        else:
            s.append("QString AppLocalizations::%s() const { return text(%d); }" % (key, i))
    s.append("\n} // namespace velquin")

    write_if_changed(header_path, "\n".join(h) + "\n")
    write_if_changed(source_path, "\n".join(s) + "\n")


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--l10n-dir", required=True)
    ap.add_argument("--check", action="store_true", help="check the data only")
    ap.add_argument("--header")
    ap.add_argument("--source")
    opts = ap.parse_args()
    try:
        registry, fillers, twins = load_registry(os.path.join(opts.l10n_dir, "message_keys.json"))
        entries, meta, errors = load_locales(opts.l10n_dir, registry, fillers, twins)
        if errors:
            for e in errors:
                print("l10n: " + e, file=sys.stderr)
            return 1
        if opts.check:
            errors = check_samples(opts.l10n_dir, registry, entries, meta)
            errors += check_terms(opts.l10n_dir, registry, twins, entries, meta)
            errors += check_apostrophes(entries)
            errors += check_duals(registry, entries)
            if errors:
                for e in errors:
                    print("l10n: " + e, file=sys.stderr)
                return 1
            print("l10n: %d named keys, %d twins, %d locales: data check passed"
                  % (len(registry) - len(twins), len(twins), len(LOCALES)))
            return 0
        if not opts.header or not opts.source:
            ap.error("--header and --source are required unless --check")
        generate(registry, twins, entries, meta, opts.header, opts.source)
        return 0
    except DataError as e:
        print("l10n: " + str(e), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
