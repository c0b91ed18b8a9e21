#include "core/widgets/legal_links_footer.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/text_action.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QPointer>

#include <stdexcept>

namespace velquin {

namespace {

LegalLinkHandler& handler() {
    static LegalLinkHandler h;
    return h;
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

// A link named by the document's full label.
class LinkButton : public TextAction {
public:
    LinkButton(LegalLink document, QWidget* parent)
        : TextAction(AppTheme::lightTheme().text.bodySmall, &AppColors::textSecondary,
                     SignInTokens::legalLinkSidePadding, QAccessible::Link, parent),
          document_(document) {
        setObjectName(objectNameOf(document));
        setUnderline(true);
    }
    LegalLink document() const { return document_; }

private:
    LegalLink document_;
};

} // namespace

LegalLinksFooter::LegalLinksFooter(bool showLicense, bool shortLabels, QWidget* parent)
    : QWidget(parent), showLicense_(showLicense), shortLabels_(shortLabels) {
    setObjectName(QStringLiteral("legal.footer"));
    // Centred rows that wrap when the links do not fit side by side.
    auto* row = new FlowLayout(this, SignInTokens::legalLinkSpacing, SignInTokens::legalLinkSpacing);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<LegalLink> documents{LegalLink::privacy, LegalLink::terms};
    if (showLicense_) {
        documents.push_back(LegalLink::eula);
    }
    for (LegalLink document : documents) {
        auto* link = new LinkButton(document, this);
        link->setOnTap([this, document] { open(document); });
        row->addWidget(link);
    }
    followLocalizationScope(this, [this] { retranslate(); });
}

TextAction* LegalLinksFooter::linkFor(LegalLink document) const {
    return findChild<TextAction*>(objectNameOf(document));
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

void LegalLinksFooter::retranslate() {
    const AppLocalizations t = localizationsOrEnglish(this);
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
        link->setText(shortLabels_ ? brief : full, full);
    }
}

} // namespace velquin
