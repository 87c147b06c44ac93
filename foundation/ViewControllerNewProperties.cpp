/*
 * Keeps extra fields for screens outside the screen class, in one process-wide table keyed by the
 * screen's address. Getters read through the store and fall back to a default for a field never
 * set; setters create the entry on first use. A mutex guards the table, and replaced or dropped
 * objects are released after it is unlocked. An entry normally goes with its screen, through a
 * guard held by the screen's hooks, while pruning and the owner check catch entries left behind.
 * The last functions classify screens by class name, which also decides one of the defaults.
 */
#include "foundation/ViewControllerNewProperties.h"

#include "foundation/QXCustomNavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

using qx::ViewController;

namespace {

// The optional flags tell "never set" from "set to false", so each getter can supply its own
// default, such as true for isNeedTableView.
struct ScreenFields {
    // The screen the fields belong to, so that fields left behind by a screen that is gone are not
    // handed to a new screen at the same address.
    std::weak_ptr<const ViewController> owner;
    // An empty weak pointer alone cannot tell a screen that was never held from one that is gone;
    // this flag separates the two.
    bool hadOwner { false };
    std::shared_ptr<QXCustomNavigationBar> customNavigationBar;
    std::shared_ptr<qx::TableView> tableView;
    qx::Value dataSourceArray;
    std::optional<bool> isNeedTableView;
    std::optional<bool> isVisible;
    std::optional<bool> isPresented;
    std::optional<bool> animationForTabBar;
    std::optional<float> lasetContentOffsetY;
    std::optional<bool> isDraging;
    std::optional<bool> isNeedCancelAllRequest;
    std::optional<bool> forbidNavSlideBack;
    std::optional<bool> isHiddeNavigationBar;
    std::optional<bool> needFirstShowGuide;

    bool isStale(const ViewController& screen) const
    {
        // Fields not yet tied to an owner count as current, so values written in a constructor can
        // be read back.
        if (!hadOwner)
            return false;
        auto strong = owner.lock();
        return !strong || strong.get() != &screen;
    }
};

class FieldStore {
public:
    static FieldStore& shared()
    {
        // Allocated once and never destroyed, so a screen that goes late during exit can still
        // release its fields here.
        static auto* store = new FieldStore;
        return *store;
    }

    // Runs the reader under the lock and returns its result by value, so a returned bar or table
    // stays alive after unlocking. The reader must not call the store again, because the mutex is
    // not recursive.
    template<typename Read>
    auto read(const ViewController& screen, Read read)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_fields.find(&screen);
        static const ScreenFields empty {};
        // Stale fields read as empty but stay in the map; a read never changes it.
        if (it == m_fields.end() || it->second.isStale(screen))
            return read(empty);
        return read(it->second);
    }

    // Finds or creates the screen's entry, ties it to its owner where possible and runs the writer
    // under the lock. As with reading, the writer must not reach back into the store.
    template<typename Write>
    void write(ViewController& screen, Write write)
    {
        // What is dropped is released outside the lock: a bar or table that goes may reach screens'
        // fields again.
        std::vector<ScreenFields> released;
        bool created = false;
        {
            std::lock_guard lock(m_mutex);
            auto [entry, inserted] = m_fields.try_emplace(&screen);
            auto& fields = entry->second;
            created = inserted;
            if (fields.isStale(screen)) {
                // The old screen's fields are moved out to be released later, and the entry starts
                // again from defaults for the new screen at this address.
                released.push_back(std::move(fields));
                fields = ScreenFields();
                // A reused entry needs a guard as much as an inserted one, since the earlier guard
                // belonged to the earlier screen.
                created = true;
            }
            // A screen that sets its flags in its constructor is not yet held by anyone; its fields
            // are tied to it at the first write after that.
            if (!fields.hadOwner) {
                fields.owner = screen.weak_from_this();
                // The flag stays false while no shared_ptr holds the screen, so the next write
                // tries again.
                fields.hadOwner = !fields.owner.expired();
            }
            write(fields);
            // Pruning comes after the writer, because erasing entries must not disturb the one
            // being written.
            if (m_fields.size() >= m_pruneAt)
                prune(released);
        }
        // The hook is added after unlocking, so the screen's hook code never runs under the
        // store's mutex.
        if (created)
            releaseWithScreen(screen);
    }

    // Drops the fields of a screen that is going, outside the lock for the same reason as above.
    void release(const ViewController* screen)
    {
        // Declared outside the locked block, so the moved-out fields are destroyed only after the
        // mutex is free.
        std::optional<ScreenFields> released;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_fields.find(screen);
            // The entry may already have been pruned, in which case there is nothing left to drop.
            if (it == m_fields.end())
                return;
            released = std::move(it->second);
            m_fields.erase(it);
        }
    }

private:
    // The screen owns its fields: its bar stops hearing the keyboard and its table goes when the
    // screen does, not at some later pruning. The screen's instance hooks live exactly as long as
    // the screen, so a hook that does nothing carries a guard that drops the fields as it goes.
    static void releaseWithScreen(ViewController& screen)
    {
        // Dropping the fields is tied to this object's destructor; copying is forbidden because
        // each copy would release them once more.
        class ReleaseGuard {
        public:
            explicit ReleaseGuard(const ViewController* screen)
                : m_screen(screen)
            {
            }
            ReleaseGuard(const ReleaseGuard&) = delete;
            ReleaseGuard& operator=(const ReleaseGuard&) = delete;
            ~ReleaseGuard() { FieldStore::shared().release(m_screen); }

        private:
            const ViewController* m_screen;
        };
        // The shared_ptr lets the hook be copied while there is still one guard, which goes with
        // the last copy.
        auto guard = std::make_shared<ReleaseGuard>(&screen);
        screen.instanceHooks().add(qx::ViewControllerOperation::SetTitle, qx::HookPosition::After, [guard](ViewController&) { });
    }

    void prune(std::vector<ScreenFields>& released)
    {
        for (auto it = m_fields.begin(); it != m_fields.end();) {
            // Entries without an owner are kept, since their screen may still be under
            // construction.
            if (it->second.hadOwner && it->second.owner.expired()) {
                released.push_back(std::move(it->second));
                it = m_fields.erase(it);
            } else
                ++it;
        }
        // The next pruning waits until the table has doubled, with a floor of 64: 100 remaining
        // entries give 200, and 20 give 64. This keeps full scans rare as the table grows.
        m_pruneAt = std::max<size_t>(64, m_fields.size() * 2);
    }

    std::mutex m_mutex;
    std::unordered_map<const ViewController*, ScreenFields> m_fields;
    size_t m_pruneAt { 64 };
};

// The member pointer selects the field, so one function serves all the optional flags and numbers.
template<typename T>
T readField(const ViewController& screen, std::optional<T> ScreenFields::*field, T fallback)
{
    return FieldStore::shared().read(screen, [&](const ScreenFields& fields) { return (fields.*field).value_or(fallback); });
}

template<typename T>
void writeField(ViewController& screen, std::optional<T> ScreenFields::*field, T value)
{
    FieldStore::shared().write(screen, [&](ScreenFields& fields) { fields.*field = value; });
}

constexpr std::array tabRootClassNames {
    std::string_view("QXMyJobsViewController"),
    std::string_view("QXMyFocusViewController"),
    std::string_view("QXMainMenuViewController"),
    std::string_view("QXMeViewController"),
};

} // namespace

std::shared_ptr<QXCustomNavigationBar> customNavigationBar(const ViewController& screen)
{
    return FieldStore::shared().read(screen, [](const ScreenFields& fields) { return fields.customNavigationBar; });
}

void setCustomNavigationBar(ViewController& screen, std::shared_ptr<QXCustomNavigationBar> bar)
{
    // The swap leaves the previous bar in the parameter, so it is released when the setter ends
    // and not under the lock. The table and list setters work the same way.
    FieldStore::shared().write(screen, [&](ScreenFields& fields) { std::swap(fields.customNavigationBar, bar); });
}

std::shared_ptr<qx::TableView> tableView(const ViewController& screen)
{
    return FieldStore::shared().read(screen, [](const ScreenFields& fields) { return fields.tableView; });
}

void setTableView(ViewController& screen, std::shared_ptr<qx::TableView> table)
{
    FieldStore::shared().write(screen, [&](ScreenFields& fields) { std::swap(fields.tableView, table); });
}

qx::Value dataSourceArray(const ViewController& screen)
{
    return FieldStore::shared().read(screen, [](const ScreenFields& fields) { return fields.dataSourceArray; });
}

void setDataSourceArray(ViewController& screen, qx::Value list)
{
    FieldStore::shared().write(screen, [&](ScreenFields& fields) { std::swap(fields.dataSourceArray, list); });
}

bool isNeedTableView(const ViewController& screen) { return readField(screen, &ScreenFields::isNeedTableView, true); }
void setIsNeedTableView(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isNeedTableView, value); }
bool isVisible(const ViewController& screen) { return readField(screen, &ScreenFields::isVisible, false); }
void setIsVisible(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isVisible, value); }
bool isPresented(const ViewController& screen) { return readField(screen, &ScreenFields::isPresented, false); }
void setIsPresented(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isPresented, value); }
bool animationForTabBar(const ViewController& screen) { return readField(screen, &ScreenFields::animationForTabBar, true); }
void setAnimationForTabBar(ViewController& screen, bool value) { writeField(screen, &ScreenFields::animationForTabBar, value); }
float lasetContentOffsetY(const ViewController& screen) { return readField(screen, &ScreenFields::lasetContentOffsetY, 0.0f); }
void setLasetContentOffsetY(ViewController& screen, float value) { writeField(screen, &ScreenFields::lasetContentOffsetY, value); }
bool isDraging(const ViewController& screen) { return readField(screen, &ScreenFields::isDraging, false); }
void setIsDraging(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isDraging, value); }
bool isNeedCancelAllRequest(const ViewController& screen) { return readField(screen, &ScreenFields::isNeedCancelAllRequest, true); }
void setIsNeedCancelAllRequest(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isNeedCancelAllRequest, value); }
bool forbidNavSlideBack(const ViewController& screen) { return readField(screen, &ScreenFields::forbidNavSlideBack, false); }
void setForbidNavSlideBack(ViewController& screen, bool value) { writeField(screen, &ScreenFields::forbidNavSlideBack, value); }

bool isHiddeNavigationBar(const ViewController& screen)
{
    // The default depends on the screen: hidden for screens that are not own ones, shown for own
    // ones. It is worked out before the store takes its lock.
    return readField(screen, &ScreenFields::isHiddeNavigationBar, !isOwnScreen(screen));
}

void setIsHiddeNavigationBar(ViewController& screen, bool value) { writeField(screen, &ScreenFields::isHiddeNavigationBar, value); }
bool needFirstShowGuide(const ViewController& screen) { return readField(screen, &ScreenFields::needFirstShowGuide, false); }
void setNeedFirstShowGuide(ViewController& screen, bool value) { writeField(screen, &ScreenFields::needFirstShowGuide, value); }

bool isOwnScreenClassName(std::string_view className)
{
    // The prefix match is case-sensitive, and the navigation controller is excepted although it
    // carries the prefix.
    return className.starts_with("QX") && className != "QXNavigationController";
}

bool isOwnScreen(const ViewController& screen)
{
    return isOwnScreenClassName(screen.className());
}

bool isTabRootClassName(std::string_view className)
{
    // Only an exact name matches, so a subclass reporting another class name is not a tab root.
    return std::find(tabRootClassNames.begin(), tabRootClassNames.end(), className) != tabRootClassNames.end();
}
