#pragma once

// The list of an editor's picker over a loading list of names: placeholder
// rows while it loads, the recovery view with a retry on a failure, then one
// row per entry; a tap closes the sheet with the row's value. It watches its
// provider, so a retry or a newer list rebuilds the rows in place.

#include "core/providers/provider_container.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_base.h"
#include "features/dashboard/action_item_editor_state.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace velquin {

struct AppListTileParams;

class EditorPickerList final : public ScreenBase {
    Q_OBJECT
public:
    using Rows = std::function<std::vector<EditorPickerRow>(const QStringList&)>;
    // Adds the row's icon or leading content.
    using Decorate = std::function<void(const EditorPickerRow&, AppListTileParams&)>;

    EditorPickerList(const FutureProvider<QStringList>& provider, Rows rows, Decorate decorate,
                     bool placeholderCircle, RecoveryText errorTitle, QWidget* parent = nullptr);

    enum class Body { loading, failed, rows };
    Body body() const { return shown_; }
    QWidget* bodyWidget() const { return body_; }

protected:
    void build() override;

private:
    void render(const AsyncValue<QStringList>& value);

    const FutureProvider<QStringList>& provider_;
    Rows rows_;
    Decorate decorate_;
    bool placeholderCircle_;
    RecoveryText errorTitle_;
    QVBoxLayout* column_;
    QPointer<QWidget> body_;
    Body shown_ = Body::loading;
};

} // namespace velquin
