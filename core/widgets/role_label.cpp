#include "core/widgets/role_label.h"

#include "core/adaptive/media_data.h"

#include <QEvent>

namespace velquin {

QFont scaledTextFont(const QWidget* context, AppTextRole style) {
    const AppThemeData* theme = AppTheme::of(context);
    AppTextStyle s = (theme ? theme->text : AppTheme::lightTheme().text).*style;
    s.size *= MediaData::of(context).textScale;
    return s.font();
}

RoleLabel::RoleLabel(const QString& text, AppTextRole style, AppColorRole color, QWidget* parent)
    : QLabel(text, parent), style_(style), color_(color) {
    setTextFormat(Qt::PlainText);
    restyle();
}

void RoleLabel::setColorRole(AppColorRole color) {
    color_ = color;
    restyle();
}

void RoleLabel::setTextRole(AppTextRole style) {
    style_ = style;
    restyle();
}

void RoleLabel::setUnderline(bool underline) {
    underline_ = underline;
    restyle();
}

bool RoleLabel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        MediaData::depend(this, [this] { restyle(); });
        restyle();
    }
    return QLabel::event(event);
}

void RoleLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        restyle();
    }
}

void RoleLabel::restyle() {
    // Setting the palette sends another change event; it finds nothing to do.
    if (restyling_) {
        return;
    }
    restyling_ = true;
    const AppColors& c = AppColors::of(this);
    const QColor color = isEnabled() ? c.*color_ : c.textDisabled;
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    QFont f = scaledTextFont(this, style_);
    f.setUnderline(underline_);
    if (font() != f) {
        setFont(f);
    }
    restyling_ = false;
}

} // namespace velquin
