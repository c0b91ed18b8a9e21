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


def load_folder(folder):
    registry, fillers, twins = gen.load_registry(os.path.join(folder, "message_keys.json"))
    entries, meta, errors = gen.load_locales(folder, registry, fillers, twins)
    return registry, twins, entries, meta, errors


def write_file(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


class OneTermCheck(unittest.TestCase):
    """A glossary's rivals appear in no text of the catalogue as its user gets it."""
    KEYS = {"ok": [], "code": [], "count": ["count:integer"]}
    EN = {"ok": "OK", "code": "Backup code", "count": "{count, plural, one{1 feature} other{{count} features}}"}

    def errors(self, texts, glossaries):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN, texts)
            for locale, body in glossaries.items():
                write_file(folder, "glossary_%s.md" % locale, body)
            registry, twins, entries, meta, errors = load_folder(folder)
            self.assertEqual(errors, [])
            return gen.check_terms(folder, registry, twins, entries, meta)

    def test_rivals_in_the_catalogue_as_the_user_gets_it(self):
        backup = "## One term\n\n- `备用码` \u2014 not `备用代码`\n"
        email = "## One term\n\n- `邮件` \u2014 not `电子邮件`\n"
        passkey = "## One term\n\n- `通行密钥` \u2014 not `密钥登录`\n"
        feature = "## One term\n\n- `recursos` \u2014 not `funcionalidades`\n"
        velquin = "## One term\n\n- `o Velquin` \u2014 not `a Velquin`\n"
        ai = "## One term\n\n- `yapay zekâ` \u2014 not `AI`\n"
        # (case, texts per locale, glossaries, refused locale/key or None)
        cases = [
            ("the variant's override brings the rival back", {"zh": {"code": "备用码"}, "zh_Hans": {"code": "备用代码"}},
             {"zh_Hans": backup}, "zh_Hans/code"),
            ("the variant inherits the base's rival", {"zh": {"code": "备用代码"}},
             {"zh_Hans": backup}, "zh_Hans/code"),
            ("the variant overrides the base's rival", {"zh": {"code": "备用代码"}, "zh_Hans": {"code": "备用码"}},
             {"zh_Hans": backup}, None),
            ("a variant without a glossary follows its base's", {"zh": {"code": "备用码"}, "zh_Hans": {"code": "备用代码"}},
             {"zh": backup}, "zh_Hans/code"),
            ("a rival cut out of the term", {"zh": {"ok": "使用通行密钥登录"}}, {"zh": passkey}, None),
            ("a rival that holds the whole term", {"zh": {"ok": "读取电子邮件"}}, {"zh": email}, "zh/ok"),
            ("a rival in a plural form", {"pt": {"count": "{count, plural, one{{count} recurso} other{{count} funcionalidades}}"}},
             {"pt": feature}, "pt/count"),
            ("a rival capitalised at the start", {"pt": {"ok": "A Velquin nunca liga."}}, {"pt": velquin}, "pt/ok"),
            ("letters beside a rival make another word", {"pt": {"ok": "Lamas da Velquinha"}}, {"pt": velquin}, None),
            ("a rival before an apostrophe suffix", {"tr": {"ok": "AI’ın yanıtı"}}, {"tr": ai}, "tr/ok"),
            ("a rival inside a longer word", {"tr": {"ok": "MAIL kutusu"}}, {"tr": ai}, None),
        ]
        for case, texts, glossaries, refused in cases:
            errors = self.errors(texts, glossaries)
            found = [e for e in errors if "beside the term" in e]
            if refused is None:
                self.assertEqual(errors, [], case)
            else:
                self.assertTrue(any(e.startswith(refused + ":") for e in found), (case, errors))

    def test_reviewed_term_exceptions(self):
        rule = "## One term\n\n- `邮件` \u2014 not `电子邮件`\n\n## Reviewed term exceptions\n\n"
        reviewed = rule + "- `ok` `电子邮件` \u2014 the formal word of the legal texts\n"
        self.assertEqual(self.errors({"zh": {"ok": "读取电子邮件"}}, {"zh": reviewed}), [])
        stale = self.errors({"zh": {"ok": "读取邮件"}}, {"zh": reviewed})
        self.assertTrue(any("no longer applies" in e for e in stale), stale)
        unknown = self.errors({"zh": {"ok": "读取邮件"}}, {"zh": reviewed.replace("`ok`", "`okk`")})
        self.assertTrue(any("unknown key okk" in e for e in unknown), unknown)
        broken = self.errors({"zh": {"ok": "读取邮件"}}, {"zh": "## One term\n\n- 邮件 not 电子邮件\n"})
        self.assertTrue(any("term expected" in e for e in broken), broken)


class ApostropheCheck(unittest.TestCase):
    """French, Italian, Dutch and Turkish write ’ in every text, a quoted sample's straight one included."""
    KEYS = {"ok": [], "count": ["count:integer"], "named": ["name:text"]}
    EN = {"ok": "OK", "count": "{count, plural, one{1 item} other{{count} items}}", "named": "Hi {name}"}

    def errors(self, locale, key, text, samples):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN, {locale: {key: text}})
            write_file(folder, "samples_%s.json" % locale,
                       json.dumps({"@@locale": locale, "samples": samples}, ensure_ascii=False))
            registry, twins, entries, meta, errors = load_folder(folder)
            self.assertEqual(errors, [])
            return gen.check_apostrophes(entries)

    def test_cases(self):
        # (locale, key, text, samples, refused)
        cases = [
            ("fr", "ok", "Discuter avec l'IA", [], True),
            ("fr", "ok", "Discuter avec l’IA", [], False),
            # A sample that quotes the straight one does not let a text keep it.
            ("fr", "ok", "Annuler l'abonnement", ["Annuler l'abonnement"], True),
            ("it", "ok", "Annulla l'abbonamento", ["Annulla l'abbonamento"], True),
            ("it", "ok", "Annulla l’abbonamento", ["Annulla l'abbonamento"], False),
            ("it", "named", "Rimuovi {name} solo se gestita dall''IA.", ["Rimuovi {1} solo se gestita dall'IA."], True),
            ("it", "count", "{count, plural, one{1 volta} other{{count} volte l''anno}}", [], True),
            ("it", "count", "{count, plural, one{1 volta} other{{count} volte l’anno}}", [], False),
            # A quoted brace is no apostrophe.
            ("it", "named", "Scrivi '{'{name}'}'", [], False),
            ("nl", "ok", "Agenda's", ["Agenda's"], True),
            ("nl", "ok", "Agenda’s", ["Agenda's"], False),
            ("tr", "ok", "App Store'da yönet", ["App Store'da yönet"], True),
            # Both kinds in one sentence.
            ("tr", "ok", "Politikası'nda açıklandığı gibi, Velquin’in", [], True),
            ("tr", "ok", "Velquin’den paylaşıldı", [], False),
            # Languages that do not elide are not held to it.
            ("de", "ok", "Jan's Café", [], False),
        ]
        for locale, key, text, samples, refused in cases:
            errors = self.errors(locale, key, text, samples)
            self.assertEqual(any("straight apostrophe" in e for e in errors), refused, (locale, text, errors))


class DualCheck(unittest.TestCase):
    """In Arabic the form shown at 2 writes no count before a noun: the dual stands alone."""
    KEYS = {"ok": [], "count": ["count:integer"], "pair": ["count:integer", "total:integer"],
            "kind": ["kind:text", "count:integer"]}
    EN = {"ok": "OK", "count": "{count, plural, one{1 number} other{{count} numbers}}", "pair": "{count} of {total}",
          "kind": "{kind, select, a{{count}} other{x}}"}

    def errors(self, locale, key, text):
        with tempfile.TemporaryDirectory() as folder:
            write_catalogue(folder, self.KEYS, self.EN, {locale: {key: text}})
            registry, twins, entries, meta, errors = load_folder(folder)
            self.assertEqual(errors, [])
            return gen.check_duals(registry, entries)

    def test_cases(self):
        # (locale, key, text, refused)
        cases = [
            ("ar", "count", "{count, plural, one{رقم واحد} few{{count} أرقام} many{{count} رقمًا} other{{count} رقم}}", True),
            ("ar", "count", "{count, plural, one{رقم واحد} two{رقمان} few{{count} أرقام} many{{count} رقمًا} other{{count} رقم}}", False),
            ("ar", "count", "{count, plural, two{{count} رقمان} few{{count} أرقام} other{{count} رقم}}", True),
            ("ar", "count", "{count, plural, two{2 رقم} other{{count} رقم}}", True),
            # Without a few form 2 shows the general form.
            ("ar", "count", "{count, plural, one{رقم واحد} other{{count} رقم}}", True),
            # No noun after the count: a verb before it, a preposition or "more" after it.
            ("ar", "count", "{count, plural, other{تم تحديد {count}}}", False),
            ("ar", "pair", "{count, plural, other{الأدوات المسموح بها: {count} من {total}}}", False),
            ("ar", "count", "{count, plural, other{+{count} أخرى}}", False),
            ("ar", "count", "{count, plural, few{ستُفقد أرصدتك البالغة {count} نهائيًا.} other{x}}", False),
            # The other argument is not the count of this plural.
            ("ar", "pair", "{count, plural, two{مستلمان من {total} مستلم} other{{count} من {total}}}", False),
            ("ar", "kind", "{kind, select, a{{count, plural, few{{count} أرقام} other{{count} رقم}}} other{x}}", True),
            # Only languages with a dual are held to it.
            ("de", "count", "{count, plural, one{1 Nummer} other{{count} Nummern}}", False),
        ]
        for locale, key, text, refused in cases:
            errors = self.errors(locale, key, text)
            self.assertEqual(any("dual" in e for e in errors), refused, (text, errors))


if __name__ == "__main__":
    unittest.main()
