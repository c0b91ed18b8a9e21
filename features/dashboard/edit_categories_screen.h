#pragma once

// The categories of the user's items: rename, delete and add. Categories
// live only on the service; after a change the items already loaded by the
// actions lists take the new name at once and the lists reload.

#include "core/widgets/screen_base.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace velquin {

class AppPageHeader;
class GlassFab;
class ProviderContainer;

// Relabels the loaded items of category from (exactly) to to, in the feed and
// the categorised state that exist (none is created), then reloads them.
void relabelLoadedCategory(ProviderContainer& container, const QString& from, const QString& to);

class EditCategoriesScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit EditCategoriesScreen(QWidget* parent = nullptr);

    // The names shown, in the list's order.
    QStringList shownNames() const;
    QCoro::Task<void> renameCategory(QString name);
    QCoro::Task<void> confirmAndDelete(QString name);
    QCoro::Task<void> deleteCategory(QString name);
    QCoro::Task<void> addCategory();

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void placeFab();
    QWidget* buildRow(const QString& name);

    QVBoxLayout* body_ = nullptr;
    GlassFab* fab_ = nullptr;
    QPointer<AppPageHeader> header_;
    QSet<QString> deleting_;
    QStringList shown_;
};

} // namespace velquin
