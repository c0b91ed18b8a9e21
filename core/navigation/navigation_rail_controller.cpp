/*
 * Builds the side rail, keeps what it shows in step with the app and turns its entries into work.
 * The sidebar and profile watches, the scaffold's setters and finished avatar loads write into one
 * state, shown_, and then call push(), which hands it to the rail if it differs. In the other
 * direction the rail's callbacks lead to the router, the sidebar notifier, the API client or the
 * sign-out. Code that awaits keeps weak pointers and checks them again on resuming, as the rail or
 * controller may be gone by then. Sign-out is detached, so it goes on without the controller.
 */
#include "core/navigation/navigation_rail_controller.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/services/profile_avatar_image_provider.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_bottom_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("Navigation");

// A function-local static is built on first use, so a builder can be installed whatever the order
// in which globals are initialised. All controllers share it.
NavigationRailController::EditorBuilder& editorBuilder() {
    static NavigationRailController::EditorBuilder builder;
    return builder;
}
} // namespace

QCoro::Task<void> signOutCompletely(ProviderContainer& container) {
    std::shared_ptr<AuthService> auth = container.read(authServiceProvider);
    std::exception_ptr failure;
    try {
        co_await auth->logout();
    } catch (...) {
        // A co_await is not allowed inside a catch handler, so the exception is kept here and the
        // cleanup that awaits runs after the handler.
        failure = std::current_exception();
    }
    if (failure) {
        // The service call failed before the local teardown: the user asked
        // to leave, so the session ends here anyway.
        co_await auth->clearLocalSession();
    }
    // The reset comes before the rethrow, so a caller handling the error already finds the
    // user-scoped values dropped.
    AuthService::resetUserScopedProviders(container);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The avatar image stays null here, because the profile gives only its address; loadAvatar() fills
// in the picture.
NavigationRailUser railUserFromProfile(const BasicProfile& profile) {
    NavigationRailUser user;
    user.name = profile.name;
    user.email = profile.email;
    user.avatarAddress = profile.avatarUrl;
    return user;
}

// Install the builder before creating a controller: the constructor reads it once to decide
// whether the edit entry is offered. editProfile() looks it up on each call, so a later
// replacement is still used.
void NavigationRailController::setProfileEditorBuilder(EditorBuilder builder) {
    editorBuilder() = std::move(builder);
}

NavigationRailController::NavigationRailController(ProviderContainer& container, AppRouter& router,
                                                   std::function<void(int)> onDestinationSelected,
                                                   QObject* parent)
    : QObject(parent), container_(container), router_(&router),
      onDestinationSelected_(std::move(onDestinationSelected)) {
    // These callbacks hold a bare this, so the controller must outlive the rail. When the rail
    // goes first, the destroyed connection below deletes the controller after it.
    NavigationRailActions actions;
    actions.onDestinationSelected = [this](int i) {
        if (onDestinationSelected_)
            onDestinationSelected_(i);
    };
    actions.onPhoneSub = [this](int p) { selectPhoneSub(p); };
    actions.onProfileSub = [this](int p) { selectProfileSub(p); };
    actions.onOpenSettings = [this] { openSettings(); };
    actions.onEditProfile = [this] { editProfile(); };
    actions.onSignOut = [this] { signOut(); };
    // No parent is given, so whoever places rail() takes charge of its lifetime. It is created
    // before the watches, whose callbacks end in push() and need a rail to show anything.
    rail_ = new GlassNavigationRail(std::move(actions));
    // An edit entry that opens nothing is not offered.
    shown_.canEditProfile = static_cast<bool>(editorBuilder());
    // The controller lives as long as its rail.
    connect(rail_, &QObject::destroyed, this, &QObject::deleteLater);

    // The flag is kept apart from shown_.narrow because push() weighs it against the window class
    // and the forced width.
    sidebarWatch_ = container_.watch(sidebarStateProvider, this, [this](const SidebarState& s) {
        flagCollapsed_ = s.isCollapsed;
        shown_.phoneSubIndex = s.phoneSubIndex;
        shown_.profileSubIndex = s.profileSubIndex;
        push();
    });
    profileWatch_ = container_.watch(profileProvider, this, [this](const AsyncValue<BasicProfile>& v) {
        if (v.hasData() && v.value) {
            NavigationRailUser user = railUserFromProfile(*v.value);
            // A profile reloaded with the same address keeps its picture, so a changed name does
            // not blank the avatar; loadAvatar() then returns early. With a new address the image
            // starts null and is loaded.
            if (shown_.user && shown_.user->avatarAddress == user.avatarAddress) {
                user.avatar = shown_.user->avatar;
            }
            shown_.user = user;
            loadAvatar(user.avatarAddress);
        } else {
            // Loading or failed: no user row, the rest of the rail (sign-out too) works.
            shown_.user.reset();
        }
        push();
    });
}

void NavigationRailController::loadAvatar(const QString& address) {
    const std::optional<ProfileAvatarSource> source = profileAvatarImageProvider(address);
    // Nothing to do when the address yields no source or when a picture was carried over from the
    // previous profile.
    if (!source || (shown_.user && !shown_.user->avatar.isNull())) {
        return;
    }
    QPointer<NavigationRailController> self(this);
    // The address is captured by value, since the caller's string is gone when the load ends. If
    // the profile moves from address A to B meanwhile, A's image fails the comparison below and is
    // dropped.
    tasks_.start([self, source, address](TaskScope::Guard guard) -> QCoro::Task<void> {
        const QImage image = co_await ProfileAvatarLoader::instance().load(*source, guard.token());
        // Shown only while the profile still has that address.
        if (!guard || !self || image.isNull() || !self->shown_.user ||
            self->shown_.user->avatarAddress != address) {
            co_return;
        }
        self->shown_.user->avatar = image;
        self->push();
    });
}

void NavigationRailController::setSelectedIndex(int index) {
    shown_.selectedIndex = index;
    push();
}

void NavigationRailController::setSizeClass(WindowSizeClass sizeClass, std::optional<bool> collapsed) {
    sizeClass_ = sizeClass;
    collapsed_ = collapsed;
    push();
}

// The width is worked out afresh on each call, so callers only store their input first. In a wide
// window with nothing forced, a set flag gives a narrow rail; in a medium one forced to true it
// stays narrow when the flag is cleared. An equal state is not set again.
void NavigationRailController::push() {
    shown_.narrow = navigationRailIsNarrow(collapsed_, sizeClass_, flagCollapsed_);
    if (rail_ && !(rail_->state() == shown_)) {
        rail_->setState(shown_);
    }
}

void NavigationRailController::selectPhoneSub(int position) {
    // The scaffold gets the same destination, 2, for each phone sub-entry; only position tells the
    // sub-pages apart.
    if (onDestinationSelected_) {
        onDestinationSelected_(2);
    }
    sidebarStateProvider.notifier(container_)->setPhoneSubIndex(position);
}

void NavigationRailController::selectProfileSub(int position) {
    if (router_) {
        router_->go(QStringLiteral("/profile?tab=") + QString::number(position));
    }
    sidebarStateProvider.notifier(container_)->setProfileSubIndex(position);
}

void NavigationRailController::openSettings() {
    if (router_) {
        // A push keeps the current page beneath settings, where go() would replace it.
        router_->push(QStringLiteral("/settings"));
    }
}

void NavigationRailController::editProfile() {
    // The sheet starts from the values on show, so a loaded profile is needed; args copies them
    // and does not follow later changes.
    if (!rail_ || !shown_.user || !editorBuilder()) {
        return;
    }
    ProfileEditorArgs args;
    args.name = shown_.user->name;
    args.email = shown_.user->email;
    args.avatarAddress = shown_.user->avatarAddress;
    QPointer<NavigationRailController> self(this);
    // The sheet can call these after the controller is gone, so they hold a weak pointer and then
    // do nothing.
    args.uploadAvatar = [self](QString path) {
        if (self)
            self->tasks_.start([self, path](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await self->uploadAvatar(path);
            });
    };
    args.removeAvatar = [self] {
        if (self)
            self->tasks_.start([self](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await self->removeAvatar();
            });
    };
    QWidget* sheet = editorBuilder()(args);
    if (!sheet) {
        return;
    }
    AppBottomSheetOptions options;
    options.title = localizationsOrEnglish(rail_).glassNavigationRailEditProfile();
    QPointer<GlassNavigationRail> rail(rail_);
    tasks_.start([rail, sheet, options](TaskScope::Guard) -> QCoro::Task<void> {
        if (!rail)
            co_return;
        auto shown = showAppBottomSheet(rail.data(), sheet, options);
        co_await std::move(shown);
    });
}

QCoro::Task<void> NavigationRailController::uploadAvatar(QString filePath) {
    QPointer<NavigationRailController> self(this);
    std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
    try {
        // self is tested after this await because the controller may be destroyed during it. A
        // failure is shown and leaves the profile alone; only success invalidates it, which makes
        // the profile watch deliver a fresh one.
        co_await api->uploadAvatar(filePath);
    } catch (...) {
        if (self && self->rail_)
            showApiErrorNotification(self->rail_, std::current_exception());
        co_return;
    }
    if (self)
        self->container_.invalidate(profileProvider);
}

QCoro::Task<void> NavigationRailController::removeAvatar() {
    QPointer<NavigationRailController> self(this);
    std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
    try {
        co_await api->deleteAvatar();
    } catch (...) {
        if (self && self->rail_)
            showApiErrorNotification(self->rail_, std::current_exception());
        co_return;
    }
    if (self)
        self->container_.invalidate(profileProvider);
}

void NavigationRailController::signOut() {
    // Runs to its end even when the frame goes first (the signed-out route
    // replaces it while the teardown is still running).
    auto run = [](QPointer<NavigationRailController> self,
                  ProviderContainer* container) -> QCoro::Task<void> {
        devLog(QStringLiteral("Sign-out from the side rail"), kTag);
        try {
            co_await signOutCompletely(*container);
        } catch (...) {
            if (self && self->rail_)
                showApiErrorNotification(self->rail_, std::current_exception());
            co_return;
        }
        // If the rail has gone, the frame was already replaced and no further navigation is made.
        if (self && self->rail_ && self->router_) {
            self->router_->go(QStringLiteral("/login"));
        }
    };
    // Both values are passed as arguments, not captured: arguments are copied into the coroutine
    // frame, while captures would live in run, which ends with this function. The container must
    // outlive the teardown.
    detach(run(QPointer<NavigationRailController>(this), &container_), QStringLiteral("Rail sign-out"));
}

} // namespace velquin
