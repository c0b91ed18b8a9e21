// The category list in a mirrored page: each name the user gave reads in
// its own direction.
#include "features/dashboard/edit_categories_screen.h"

#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Where the glyphs of a text's first letter and of its last character stand
// when laid out in the direction given: true when the first is left of the last.
bool firstLeftOfLast(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width this large keeps the text on one line, so the x positions can be compared.
    line.setLineWidth(1e6);
    layout.endLayout();
    int from = -1;
    int to = -1;
    // Spaces and format characters are skipped, so the direction marks around a title do not
    // count. For the Latin title with one mark at each end, from is 1 (the F) and to is 19 (the
    // full stop), not 20.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (from < 0 && c.isLetterOrNumber())
            from = i;
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            to = i;
    }
    // Takes the middle of the glyph drawn for one character; a character without a glyph counts as
    // 0.
    const auto centre = [&layout](int i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        return runs.isEmpty() ? 0.0 : runs.front().boundingRect().center().x();
    };
    // A text without two separate characters to compare gives false.
    return from >= 0 && to > from && centre(from) < centre(to);
}

class EditCategoriesScreenTest : public testing::SignedInModalFixture {
protected:
    void SetUp() override {
        SignedInModalFixture::SetUp();
        // Short waits (a frame's deferral) pass by themselves.
        clock.setAutoAdvance(true, 100);
    }
};

TEST_P(EditCategoriesScreenTest, InAMirroredPageEachNameReadsInItsOwnDirection) {
    // Both names end in a full stop on purpose. It has no direction of its own, so in a
    // right-to-left line an unisolated Latin name would have it drawn left of the F, and the check
    // below would fail.
    const QString latin = QStringLiteral("Follow-ups, urgent.");
    const QString arabic = QStringLiteral("متابعة عاجلة.");
    service.on("GET", "/api/v1/me/categories",
               ScriptedResponse::json(200, Json::array({latin.toStdString(), arabic.toStdString()})));
    service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", Json::array()}}));
    createContainer();
    resizeWindow(1024, 768);
    page()->setLayoutDirection(Qt::RightToLeft);
    auto* editor = new EditCategoriesScreen;
    editor->setParent(page());
    editor->setGeometry(page()->rect());
    editor->show();
    // The names arrive asynchronously; the rows can be looked up once both are shown, in the
    // service's order.
    ASSERT_TRUE(waitUntil([&] {
        return editor->shownNames() == QStringList{latin, arabic};
    })) << editor->shownNames().join(u',').toStdString();
    const auto title = [&](const QString& name) {
        auto* tile = editor->findChild<AppListTile*>(QStringLiteral("categories.row.") + name);
        return tile ? tile->titleLabel() : nullptr;
    };
    ElidedLabel* latinTitle = title(latin);
    ElidedLabel* arabicTitle = title(arabic);
    ASSERT_TRUE(latinTitle && arabicTitle);
    // Rules out a pass that comes from the row itself having turned left to right.
    for (ElidedLabel* label : {latinTitle, arabicTitle})
        EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft) << "the rows stay mirrored";
    // Measures with the label's own style and text scale, so the layout matches what the label
    // uses.
    const QFont font = scaledFont(latinTitle->textStyle(), textScaleOf(latinTitle));
    EXPECT_TRUE(firstLeftOfLast(latinTitle->text(), font, latinTitle->layoutDirection()))
        << "the Latin name reads left to right";
    EXPECT_FALSE(firstLeftOfLast(arabicTitle->text(), font, arabicTitle->layoutDirection()))
        << "the Arabic name reads right to left";
    delete editor;
}

INSTANTIATE_TEST_SUITE_P(Themes, EditCategoriesScreenTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
