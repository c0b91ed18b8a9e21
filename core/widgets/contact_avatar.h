#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

// The text with everything but the digits and "+" removed is an optional "+"
// and 7 to 15 digits, the first not 0.
bool isE164Like(const QString& text);

// The initials of a name: the first letter of its first and last words that
// contain a letter (one word: its letter), upper case; empty when no word has
// a letter. Punctuation before a word's first letter is skipped.
QString avatarInitials(const QString& name);

struct AppThemeData;
struct AppColors;

// The avatar's circle without a picture: the hover fill with the glyph when
// one is given, else the initials, else a person glyph (and a ring under
// high contrast). The list rows paint their avatars with it too.
void paintAvatarCircle(QPainter* painter, const QRectF& circle, const AppColors& colors,
                       const AppThemeData* theme, const QString& initials, std::optional<char16_t> glyph,
                       bool highContrast);

// A round avatar: a picture when one is set, else the initials of the contact,
// else the given icon, else a person icon.
class ContactAvatar : public QWidget {
public:
    enum class Content { image, icon, initials, person };

    ContactAvatar(QString numberOrName, int size, QWidget* parent = nullptr);

    void setNumberOrName(QString numberOrName);
    void setDisplayName(std::optional<QString> displayName);
    // A glyph of the icon font drawn in place of the initials.
    void setIcon(std::optional<char16_t> glyph);
    // A decoded picture; a null image shows the initials again.
    void setImage(QImage image);
    void setAvatarSize(int size);

    int avatarSize() const { return size_; }
    // The name the avatar stands for, after the contacts lookup.
    QString resolvedName() const;
    Content content() const;
    // The initials drawn, or empty when the avatar shows no initials.
    QString initials() const;

    QSize sizeHint() const override { return QSize(size_, size_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The display name of an E.164-like number from the contacts cache (the
    // contact's name, else the number's display form); installed by the
    // layer that owns the cache. Without it numbers are shown as given.
    using NameLookup = std::function<std::optional<QString>(const QString& number)>;
    static void setContactNameLookup(NameLookup lookup);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString numberOrName_;
    std::optional<QString> displayName_;
    std::optional<char16_t> icon_;
    QImage image_;
    int size_;
};

} // namespace velquin
