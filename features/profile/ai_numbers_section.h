#pragma once

// The service's own numbers the user can dial from any phone: the AI
// assistant's and the meeting recorder's, the one for the user's country
// first and the others under "Other countries"; each number can be copied.

#include "core/services/ai_numbers_cache.h"
#include "core/widgets/screen_base.h"
#include "core/widgets/shimmer.h"

#include <optional>
#include <vector>

class QPushButton;

namespace velquin {

// The two shown types, matched exactly.
inline const QString kSpeakWithAiType = QStringLiteral("SPEAK_WITH_AI");
inline const QString kRecordingType = QStringLiteral("RECORDING");

struct AINumbersGroup {
    // The first entry marked default; a later default is shown nowhere.
    std::optional<AINumberEntry> defaultEntry;
    // Every entry not marked default, in order.
    std::vector<AINumberEntry> others;
    bool operator==(const AINumbersGroup& other) const = default;
};
struct AINumbersSplit {
    AINumbersGroup assistant;
    AINumbersGroup recorder;
    int otherCount() const { return int(assistant.others.size() + recorder.others.size()); }
    bool operator==(const AINumbersSplit& other) const = default;
};
AINumbersSplit splitAINumbers(const AINumbersData& data);

// Both sections of a loaded list: on compact windows each shows its others
// in a collapsed panel; on wider ones a button opens them in a sheet.
class AINumbersContent : public QWidget {
    Q_OBJECT
public:
    AINumbersContent(const AINumbersData& data, bool compact, QWidget* parent = nullptr);
    const AINumbersSplit& split() const { return split_; }
    // The wide form's "Other countries (n)" button, or null.
    QPushButton* otherCountriesButton() const { return others_; }

private:
    AINumbersSplit split_;
    QPushButton* others_ = nullptr;
};

// One number: the capability's glyph, the number laid out left to right,
// the country's name and a copy button that copies the number as received.
QWidget* aiNumberRow(const AINumberEntry& entry, bool assistant, QWidget* context);
// Puts the number on the clipboard and says so.
void copyAINumber(QWidget* context, const QString& number);
// The sheet of both others lists, as they are when it opens.
void showOtherCountriesSheet(QWidget* context, const AINumbersSplit& split);

// The loading form: both headers over one shimmering row each.
class AINumbersSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit AINumbersSkeleton(QWidget* parent = nullptr);
};

// The AI numbers part of the dial-in tab and of the overview: follows
// aiNumbersProvider (loading, data, or the error view with its retry above
// any list it held).
class AINumbersSection : public ScreenBase {
    Q_OBJECT
public:
    // compact: the page's layout (the page builds its sections again when it changes).
    AINumbersSection(bool placeholder, bool compact, QWidget* parent = nullptr);
    QWidget* shown() const { return shown_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void render();

    bool placeholder_;
    bool compact_ = false;
    AsyncValue<AINumbersData> value_;
    std::optional<AINumbersData> kept_;
    QWidget* shown_ = nullptr;
};

} // namespace velquin
