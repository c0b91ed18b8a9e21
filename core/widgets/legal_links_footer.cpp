#include "core/widgets/legal_links_footer.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace velquin {

namespace {

LegalLinkHandler& handler() {
    static LegalLinkHandler h;
    return h;
}

AppLocalizations textsFor(const QWidget* w) {
    try {
        return AppLocalizations::of(w);
    } catch (const std::logic_error&) {
        return lookupAppLocalizations(AppLocale{});
    }
}

QString objectNameOf(LegalLink document) {
    switch (document) {
    case LegalLink::privacy:
        return QStringLiteral("legal.privacy");
    case LegalLink::terms:
        return QStringLiteral("legal.terms");
    case LegalLink::eula:
        return QStringLiteral("legal.eula");
    }
    return QString();
}

// A text button that reads as a link named by the document's full label.
class LinkButton : public QPushButton {
public:
    LinkButton(LegalLink document, QWidget* parent) : QPushButton(parent), document_(document) {
        setObjectName(objectNameOf(document));
        setProperty("variant", QStringLiteral("text"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    LegalLink document() const { return document_; }

    void setLabels(const QString& shown, const QString& full) {
        setText(shown);
        setAccessibleName(full);
        restyle();
    }

    void restyle() {
        QFont f = scaledFont(AppTheme::lightTheme().text.bodySmall, textScaleOf(this));
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        const QColor color = AppColors::of(this).textSecondary;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::ButtonText, color);
        }
        setPalette(p);
        const int width = QFontMetrics(f).horizontalAdvance(text()) + 2 * AuthTokens::legalLinkSidePadding;
        setFixedSize(std::max(IdentityTokens::minTapTarget, width), IdentityTokens::minTapTarget);
    }

protected:
    void changeEvent(QEvent* e) override {
        QPushButton::changeEvent(e);
        if (e->type() == QEvent::PaletteChange && !restyling_) {
            restyling_ = true;
            restyle();
            restyling_ = false;
        }
    }

private:
    LegalLink document_;
    bool restyling_ = false;
};

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Link) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            static_cast<QPushButton*>(widget())->click();
        }
    }
};

QAccessibleInterface* linkFactory(const QString&, QObject* object) {
    if (auto* link = dynamic_cast<LinkButton*>(object)) {
        return new LinkAccessible(link);
    }
    return nullptr;
}

} // namespace

LegalLinksFooter::LegalLinksFooter(bool showLicense, bool shortLabels, QWidget* parent)
    : QWidget(parent), showLicense_(showLicense), shortLabels_(shortLabels) {
    setObjectName(QStringLiteral("legal.footer"));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Centred rows that wrap when the links do not fit side by side.
    auto* row = new FlowLayout(this, AuthTokens::legalLinkSpacing, AuthTokens::legalLinkSpacing);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<LegalLink> documents{LegalLink::privacy, LegalLink::terms};
    if (showLicense_) {
        documents.push_back(LegalLink::eula);
    }
    for (LegalLink document : documents) {
        auto* link = new LinkButton(document, this);
        connect(link, &QPushButton::clicked, this, [this, document] { open(document); });
        row->addWidget(link);
    }
    retranslate();
}

QPushButton* LegalLinksFooter::linkFor(LegalLink document) const {
    return findChild<QPushButton*>(objectNameOf(document));
}

void LegalLinksFooter::open(LegalLink document) {
    tasks_.start([this, document](TaskScope::Guard guard) -> QCoro::Task<void> {
        const LegalLinkHandler h = handler();
        bool opened = false;
        try {
            if (h.open) {
                opened = co_await h.open(document, this);
            }
        } catch (...) {
            opened = false;
        }
        // Nothing is shown once the footer is gone.
        if (!opened && guard && h.reportFailure) {
            h.reportFailure(this);
        }
    });
}

void LegalLinksFooter::setHandler(LegalLinkHandler h) {
    handler() = std::move(h);
}

void LegalLinksFooter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void LegalLinksFooter::retranslate() {
    const AppLocalizations t = textsFor(this);
    for (LinkButton* link : findChildren<LinkButton*>()) {
        QString full;
        QString brief;
        switch (link->document()) {
        case LegalLink::privacy:
            full = t.legalLinkPrivacyPolicy();
            brief = t.legalLinkPrivacyShort();
            break;
        case LegalLink::terms:
            full = t.legalLinkTerms();
            brief = t.legalLinkTermsShort();
            break;
        case LegalLink::eula:
            full = t.consentLabelEula();
            brief = t.legalLinkLicenseShort();
            break;
        }
        link->setLabels(shortLabels_ ? brief : full, full);
    }
}

} // namespace velquin
