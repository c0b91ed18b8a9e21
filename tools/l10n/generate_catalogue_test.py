#!/usr/bin/env python3
"""Checks that the catalogue data check refuses faulty data and that the pseudo rule holds."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_catalogue as gen  # noqa: E402


def write_catalogue(folder, keys, en, extra=None):
    with open(os.path.join(folder, "message_keys.json"), "w", encoding="utf-8") as f:
        json.dump({"keys": keys, "twins": {"okAgain": "ok"}}, f)
    for locale in gen.LOCALES:
        data = {"@@locale": locale}
        if locale == "en":
            data.update(en)
        elif locale == "en_XA":
            data["@@pseudoOf"] = "en"
        elif locale == "pt_BR":
            data["@@extends"] = "pt"
        elif locale == "zh_Hans":
            data["@@extends"] = "zh"
        else:
            data["@@fallbackLocale"] = "en"
        data.update((extra or {}).get(locale, {}))
        with open(os.path.join(folder, "app_%s.json" % locale), "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)


class DataCheck(unittest.TestCase):
    KEYS = {"ok": [], "count": ["count:integer"], "named": ["name:text"]}
    EN = {"ok": "OK", "count": "{count, plural, one{1 item} other{{count} items}}", "named": "Hi {name}"}

    def errors(self, keys=None, en=None, extra=None):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, keys or self.KEYS, en if en is not None else self.EN, extra)
            registry, fillers, twins = gen.load_registry(os.path.join(folder, "message_keys.json"))
            return gen.load_locales(folder, registry, fillers, twins)[2]

    def assertRefused(self, fragment, **kwargs):
        errors = self.errors(**kwargs)
        self.assertTrue(any(fragment in e for e in errors), errors)

    def test_sound_data_passes(self):
        self.assertEqual(self.errors(), [])

    def test_missing_english_key(self):
        en = dict(self.EN)
        del en["named"]
        self.assertRefused("keys without text", en=en)

    def test_unknown_key_and_placeholder(self):
        self.assertRefused("not a registered key", extra={"de": {"nope": "x"}})
        self.assertRefused("unknown placeholder {who}", en=dict(self.EN, named="Hi {who}"))

    def test_unused_argument(self):
        self.assertRefused("argument {name} is never used", extra={"de": {"named": "Hallo"}})

    def test_plural_without_other_and_on_a_text(self):
        self.assertRefused("has no other form", en=dict(self.EN, count="{count, plural, one{1 item}}"))
        self.assertRefused("is used as plural but is text",
                           en=dict(self.EN, named="{name, plural, one{a} other{b}}"))
        self.assertRefused("unknown plural form", en=dict(self.EN, count="{count, plural, lots{x} other{y}}"))

    def test_broken_syntax_and_english_style(self):
        self.assertRefused("unbalanced", en=dict(self.EN, named="Hi {name}}"))
        self.assertRefused("straight apostrophe", en=dict(self.EN, ok="Don't"))
        self.assertRefused("three dots", en=dict(self.EN, ok="Saving..."))

    def test_twins_answer_with_their_named_key_and_may_differ(self):
        self.assertEqual(self.errors(extra={"de": {"okAgain": "Gut"}}), [])
        self.assertRefused("not a registered key", extra={"de": {"okAgian": "Gut"}})

    def test_variants_resolve_through_their_base_then_english(self):
        meta = {l: {} for l in gen.LOCALES}
        meta["pt_BR"] = {"@@extends": "pt"}
        meta["pt"] = {"@@fallbackLocale": "en"}
        meta["en_XA"] = {"@@pseudoOf": "en"}
        self.assertEqual(gen.resolution_chain("pt_BR", meta), ["pt_BR", "pt", "en"])
        self.assertEqual(gen.resolution_chain("en_XA", meta), ["en_XA", "en"])
        self.assertEqual(gen.resolution_chain("en", meta), ["en"])

    def test_a_key_given_twice_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN)
            path = os.path.join(folder, "app_de.json")
            with open(path, "w", encoding="utf-8") as f:
                f.write('{"@@locale": "de", "ok": "Gut", "ok": "Schlecht"}')
            registry, fillers, twins = gen.load_registry(os.path.join(folder, "message_keys.json"))
            with self.assertRaisesRegex(gen.DataError, "ok given twice"):
                gen.load_locales(folder, registry, fillers, twins)

    def test_where_zero_is_one_a_one_text_stating_one_needs_a_zero_text(self):
        # (locale, count text, refused)
        cases = [
            ("pt", "{count, plural, one{Resta 1 carácter} other{Restam {count} caracteres}}", True),
            ("pt_BR", "{count, plural, one{Resta um caractere} other{Restam {count} caracteres}}", True),
            ("fr", "{count, plural, one{Outils d’une intégration} other{Outils de {count}}}", True),
            ("fr", "{n, select, a{{count, plural, one{1 outil} other{{count} outils}}} other{x}}", True),
            ("pt", "{count, plural, zero{Restam 0 caracteres} one{Resta 1 carácter} other{{count}}}", False),
            # The count as an argument, or no number at all, reads right at 0.
            ("fr", "{count, plural, one{{count} caractère} other{{count} caractères}}", False),
            ("pt", "{count, plural, one{Eliminar item} other{Eliminar itens}}", False),
            ("fr", "{count, plural, one{Délai de 10 jours} other{{count} jours}}", False),
            # 0 is "other" in German: "1" there serves 1 alone.
            ("de", "{count, plural, one{1 Eintrag} other{{count} Einträge}}", False),
        ]
        for locale, text, refused in cases:
            errors = self.errors(extra={locale: {"count": text}})
            found = any("give a zero text" in e and e.startswith(locale + "/") for e in errors)
            self.assertEqual(found, refused, (locale, text, errors))

    def test_a_generated_locale_holds_no_texts(self):
        self.assertRefused("generated locale holds no texts", extra={"en_XA": {"ok": "x"}})


class PseudoRule(unittest.TestCase):
    def test_filler_counts(self):
        for length, n in [(2, 2), (6, 2), (7, 3), (10, 3), (11, 4), (40, 12), (41, 12), (200, 12)]:
            self.assertEqual(gen.filler_count(length), n, length)

    def test_examples(self):
        self.assertEqual(gen.pseudo_plain("Resume call task"), "⟦Ŕëšüṁë çäļļ ţäšķ –––––⟧")
        self.assertEqual(gen.pseudo_plain("OK"), "⟦ÖĶ ––⟧")
        self.assertEqual(gen.pseudo_plain("Türkiye"), "⟦Ţüŕķïÿë –––⟧")
        self.assertEqual(gen.pseudo_plain("Say \"hi\"\nthen…"), "⟦Šäÿ \"ĥï\"\nţĥëñ… –––––⟧")

    def test_parameterised_messages_count_placeholders_by_their_token(self):
        nodes = gen.parse_message("Try again in {time}")
        self.assertEqual(gen.pseudo_pattern(nodes), ["⟦Ţŕÿ äġäïñ ïñ ", ("arg", "time", False), " ––––––⟧"])
        self.assertIsNone(gen.pseudo_pattern(gen.parse_message("{n, plural, one{a} other{b}}")))


class SampleCheck(unittest.TestCase):
    """Every sample of a locale appears in one of its texts, or is a reviewed exception."""
    KEYS = {"ok": [], "count": ["count:integer"], "pair": ["first:text", "second:text"]}
    EN = {"ok": "OK", "count": "{count, plural, one{1 item} other{{count} items}}", "pair": "{first} of {second}"}
    DE = {"ok": "In Ordnung", "count": "{count, plural, one{1 Eintrag} other{{count} Einträge}}",
          "pair": "{second}: {first}"}

    def errors(self, samples, glossary=None, locale="de"):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN, {"de": self.DE})
            with open(os.path.join(folder, "samples_%s.json" % locale), "w", encoding="utf-8") as f:
                json.dump({"@@locale": locale, "samples": samples}, f, ensure_ascii=False)
            if glossary is not None:
                with open(os.path.join(folder, "glossary_%s.md" % locale), "w", encoding="utf-8") as f:
                    f.write(glossary)
            registry, fillers, twins = gen.load_registry(os.path.join(folder, "message_keys.json"))
            entries, meta, errors = gen.load_locales(folder, registry, fillers, twins)
            self.assertEqual(errors, [])
            return gen.check_samples(folder, registry, entries, meta)

    def test_fragments_forms_and_slots_are_found(self):
        # A fragment of a plain text, a plural form, a form at the count 1, and a frame whose
        # slot numbers differ from the message's own order.
        self.assertEqual(self.errors(["Ordnung", "{1} Einträge", "1 Eintrag", "{1}: {2}"]), [])

    def test_a_missing_sample_is_reported(self):
        errors = self.errors(["In Ordnung", "Alles klar"])
        self.assertEqual(len(errors), 1)
        self.assertIn("'Alles klar' appears in no de text", errors[0])

    def test_a_reviewed_exception_passes_and_a_stale_one_is_reported(self):
        glossary = "# Glossar\n\n## Reviewed exceptions\n\nWhy these differ.\n\n- `Alles klar` \u2014 too casual\n"
        self.assertEqual(self.errors(["Alles klar"], glossary), [])
        stale = self.errors(["In Ordnung"], glossary.replace("Alles klar", "In Ordnung"))
        self.assertTrue(any("now appears in a text" in e for e in stale), stale)
        unknown = self.errors(["OK"], glossary)
        self.assertTrue(any("is not a sample" in e for e in unknown), unknown)

    def test_malformed_exception_lines_and_files(self):
        broken = self.errors(["Alles klar"], "## Reviewed exceptions\n\n- Alles klar: too casual\n")
        self.assertTrue(any("exception expected" in e for e in broken), broken)
        self.assertTrue(any("list of texts expected" in e for e in self.errors(["In Ordnung", ""])))

    def test_a_glossary_needs_its_samples(self):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN, {"de": self.DE})
            with open(os.path.join(folder, "glossary_de.md"), "w", encoding="utf-8") as f:
                f.write("# Glossar\n")
            registry, fillers, twins = gen.load_registry(os.path.join(folder, "message_keys.json"))
            entries, meta, _ = gen.load_locales(folder, registry, fillers, twins)
            errors = gen.check_samples(folder, registry, entries, meta)
            self.assertTrue(any("samples_de.json is missing" in e for e in errors), errors)


if __name__ == "__main__":
    unittest.main()
