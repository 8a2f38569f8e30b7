/*
 * Turns the positions of an order into cutting plans per profile article and a flat list of glass
 * lines. Each position with a design is laid out with its system's geometry; its pieces are
 * collected into groups keyed by article id and its panes are appended to the glass list. The
 * groups are optimised only after the last position has been read, so pieces of different
 * positions can share a bar. The finished article plans are then sorted by role.
 */
#include "features/production/production_plan.h"

#include "data/catalog/catalog.h"
#include "engine/construction.h"
#include "engine/cut_optimiser.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

namespace tesmaro {
namespace {

// Adapters first (outside the list), then the order the benches work in.
int roleRank(PieceRole role) {
    switch (role) {
    case PieceRole::frame: return 0;
    case PieceRole::sash: return 1;
    case PieceRole::mullion: return 2;
    case PieceRole::transom: return 3;
    case PieceRole::threshold: return 4;
    case PieceRole::bead: return 5;
    case PieceRole::reinforcement: return 6;
    // Every role without a case of its own lands here and so sorts ahead of the frames.
    default: return -1;
    }
}

// An unknown id falls back to the first system, so null means only that the catalogue has no
// systems.
const SystemRef *systemOf(const Catalog &catalog, std::string_view id) {
    const auto &systems = catalog.systems();
    const auto found = std::find_if(systems.begin(), systems.end(), [&](const SystemRef &s) { return s.id == id; });
    if (found != systems.end()) return &*found;
    return systems.empty() ? nullptr : &systems.front();
}

// Falls back like systemOf, but ends in an empty name instead of null, so panes are still listed
// when the catalogue has no glass.
std::string glassNameOf(const Catalog &catalog, std::string_view id) {
    const auto &glasses = catalog.glasses();
    const auto found = std::find_if(glasses.begin(), glasses.end(), [&](const GlassRef &g) { return g.id == id; });
    if (found != glasses.end()) return found->name;
    return glasses.empty() ? std::string() : glasses.front().name;
}

// Whole millimetres, halves away from zero.
double wholeMm(double length) { return std::round(length); }

struct Group {
    ArticleRef article;
    PieceRole role;
    std::vector<CutRequest> requests;
};

// Groups by article id in the order the ids first came.
class Groups {
public:
    // The index of the article's group; stays valid while groups are added.
    std::size_t of(const ArticleRef &article, PieceRole role) {
        // The current group count is the index the new group will get: the third new article is
        // stored with 2 and pushed into slot 2. For an id already known, try_emplace changes
        // nothing and the group keeps its first article and role.
        const auto [it, added] = _index.try_emplace(article.id, _groups.size());
        if (added) _groups.push_back(Group{article, role, {}});
        return it->second;
    }
    [[nodiscard]] std::vector<Group> &all() { return _groups; }

private:
    // Article id to position in _groups. Groups are only ever appended, so a stored index never
    // goes stale.
    std::map<std::string, std::size_t, std::less<>> _index;
    std::vector<Group> _groups;
};

} // namespace

ProductionPlan::ProductionPlan(std::vector<ArticlePlan> articles, std::vector<GlassLine> glass)
    : _articles(std::move(articles)), _glass(std::move(glass)) {}

ProductionPlan ProductionPlan::of(const std::vector<OrderItem> &items) { return of(items, *Catalog::current()); }

ProductionPlan ProductionPlan::of(const std::vector<OrderItem> &items, const Catalog &catalog) {
    Groups groups;
    std::vector<GlassLine> glass;
    for (const OrderItem &item : items) {
        // A position without a design has nothing to cut or glaze.
        if (!item.design) continue;
        const SystemRef *system = systemOf(catalog, item.meta.system);
        if (!system) continue;
        // The planned entries below point at this construction's pieces, so it has to outlive the
        // unit loop.
        const Construction construction = Construction::of(*item.design, system->geometry);

        // The article and the label's tail of each piece, looked up once for all units.
        // Grouped on first sight, so that a group's role is its first piece's.
        struct Planned {
            // An index and not a pointer, because a later piece may add a group and make the
            // vector reallocate.
            std::size_t group;
            const Piece *piece;
            std::string tail;
        };
        std::vector<Planned> planned;
        for (const Piece &piece : construction.pieces()) {
            const auto article = system->profiles.find(piece.role);
            // A role the system has no profile for yields no cut.
            if (article == system->profiles.end()) continue;
            planned.push_back({groups.of(article->second, piece.role), &piece, " · " + piece.name});
        }
        // Position "3" with a quantity of 2 labels its pieces "3/1 · …" and "3/2 · …"; with a
        // quantity of 1 the label starts with plain "3".
        for (int unit = 1; unit <= item.qty; ++unit) {
            const std::string head = item.qty >= 2 ? item.position + "/" + std::to_string(unit) : item.position;
            for (const Planned &p : planned) {
                groups.all()[p.group].requests.push_back(
                    CutRequest{wholeMm(p.piece->length), head + p.tail, p.piece->angle1, p.piece->angle2});
            }
        }

        const std::string glassName = glassNameOf(catalog, item.meta.glass);
        // One line per pane carrying the position's quantity, unlike the pieces, which are
        // repeated for each unit.
        for (const GlassPane &pane : construction.panes()) {
            glass.push_back(GlassLine{
                .position = item.position,
                .paneLabel = pane.leafId,
                .name = pane.panel ? catalog.panel().name : glassName,
                .width = wholeMm(pane.width),
                .height = wholeMm(pane.height),
                .qty = item.qty,
            });
        }
    }

    std::vector<ArticlePlan> articles;
    articles.reserve(groups.all().size());
    for (Group &group : groups.all()) {
        // Read before the article is moved into its plan below.
        const int barLength = group.article.barLength.value_or(ArticlePlan::kDefaultBarLength);
        CutPlan plan = optimiseCuts(group.requests, barLength);
        articles.push_back(ArticlePlan{std::move(group.article), group.role, std::move(plan)});
    }
    // Must be stable: articles of equal rank keep the order in which they were first met.
    std::stable_sort(articles.begin(), articles.end(),
                     [](const ArticlePlan &a, const ArticlePlan &b) { return roleRank(a.role) < roleRank(b.role); });
    return ProductionPlan(std::move(articles), std::move(glass));
}

} // namespace tesmaro
