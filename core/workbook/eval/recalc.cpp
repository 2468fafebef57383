#include <algorithm>
#include <span>
#include <unordered_map>

#include "core/workbook/eval/eval.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook {
namespace {

struct PositionHash {
    std::size_t operator()(const Position& p) const noexcept {
        return std::hash<CellRef>()(p.cell) ^ (std::hash<std::size_t>()(p.sheet) * 0x9E3779B97F4A7C15ULL);
    }
};

} // namespace

namespace eval {

struct Node {
    std::optional<formula::Expr> expr;
    Position position;
    bool evaluable = false;
    bool alive = true;
    // An array formula's anchor, with its range: the engine has no array
    // evaluation, so when its inputs change it goes stale with that range.
    std::optional<CellRange> array;
    // What a node added after the build reads: single cells (readers keys).
    std::vector<Position> cells;
    bool has_ranges = false;
};

// A single-cell read of a node made by the build.
struct Read {
    Position cell;
    std::size_t node = 0;
    friend auto operator<=>(const Read&, const Read&) = default;
};

// The nodes reading one cell, in the order they were added. Most cells have
// one reader, kept without an allocation of its own.
class Readers {
public:
    void push_back(std::size_t n) {
        if (m_count++ == 0)
            m_first = n;
        else
            m_rest.push_back(n);
    }
    // Every entry of the node.
    void erase(std::size_t n) {
        std::erase(m_rest, n);
        if (m_count > 0 && m_first == n) {
            if (m_rest.empty()) {
                m_count = 0;
                return;
            }
            m_first = m_rest.front();
            m_rest.erase(m_rest.begin());
        }
        m_count = m_rest.size() + 1;
    }
    bool empty() const { return m_count == 0; }
    template <typename Visit>
    void for_each(Visit&& visit) const {
        if (m_count == 0)
            return;
        visit(m_first);
        for (std::size_t n : m_rest)
            visit(n);
    }

private:
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::vector<std::size_t> m_rest;
};

// The build lays nodes out in a sorted array, found by binary search, and
// their reads too while they come in order (as down a column of fills); the
// nodes that later edits add go into hash maps beside them. A removed node
// of the build stays in place, marked dead.
struct DependencyGraph {
    std::vector<Node> nodes;
    std::vector<std::tuple<std::size_t, std::size_t, CellRange>> ranges;
    // Nodes [0, built) are the build's, in position order; `reads` holds
    // their single-cell reads sorted by cell, then node, until a read comes
    // out of order: from then on the build's reads are in `readers` too.
    std::size_t built = 0;
    std::vector<Read> reads;
    std::unordered_map<Position, std::size_t, PositionHash> positions;
    std::unordered_map<Position, Readers, PositionHash> readers;
    std::size_t alive = 0;
    // What the graph was built over: a shift or a change of the sheet list
    // (added, renamed) moves what the references mean, so it is rebuilt then.
    std::vector<std::string> names;
    std::size_t shifts = 0;

    std::optional<std::size_t> find(const Position& p) const {
        if (!positions.empty())
            if (auto it = positions.find(p); it != positions.end())
                return it->second;
        const auto first = nodes.begin();
        const auto last = first + std::ptrdiff_t(built);
        const auto it = std::lower_bound(first, last, p, [](const Node& node, const Position& q) { return node.position < q; });
        if (it != last && it->alive && it->position == p)
            return std::size_t(it - first);
        return std::nullopt;
    }

    // The readers of the cell in the order they were added (the build's
    // first), then the rectangles holding it; a node may come more than once.
    template <typename Visit>
    void for_each_dependent(const Position& p, Visit&& visit) const {
        for (auto it = std::lower_bound(reads.begin(), reads.end(), Read{p, 0}); it != reads.end() && it->cell == p; ++it)
            if (nodes[it->node].alive)
                visit(it->node);
        if (!readers.empty())
            if (auto it = readers.find(p); it != readers.end())
                it->second.for_each([&](std::size_t n) {
                    if (nodes[n].alive)
                        visit(n);
                });
        for (const auto& [node, sheet, range] : ranges)
            if (sheet == p.sheet && range.contains(p.cell))
                visit(node);
    }
};

} // namespace eval

namespace {

using Graph = eval::DependencyGraph;
using eval::Node;

// Dependencies covering more cells are kept as rectangles and scanned.
constexpr std::uint64_t expanded_cells = 4096;

// Sheet names folded once per call: every dependency resolves through them.
class SheetNames {
public:
    explicit SheetNames(const std::vector<Sheet>& sheets) {
        for (const Sheet& sheet : sheets)
            m_folded.push_back(names::fold(sheet.name));
    }
    std::optional<std::size_t> find(std::string_view name) {
        auto [it, added] = m_cache.try_emplace(std::string(name));
        if (added) {
            const std::string folded = names::fold(name);
            for (std::size_t i = 0; i < m_folded.size() && !it->second; ++i)
                if (m_folded[i] == folded)
                    it->second = i;
        }
        return it->second;
    }

private:
    std::vector<std::string> m_folded;
    std::unordered_map<std::string, std::optional<std::size_t>> m_cache;
};

// The build records reads in the sorted array; a later update in the maps.
enum class Stage : std::uint8_t { Build, Update };

// Appends a read of the build to the sorted array; false once they came out
// of order, when every read so far has moved to the map, in the order added.
bool add_read(Graph& graph, const eval::Read& read) {
    if (graph.reads.empty() || !(read < graph.reads.back())) {
        if (graph.readers.empty()) {
            graph.reads.push_back(read);
            return true;
        }
        return false;
    }
    for (const eval::Read& earlier : graph.reads)
        graph.readers[earlier.cell].push_back(earlier.node);
    graph.reads = {};
    return false;
}

// A dependency of a node on a sheet the workbook has.
struct Target {
    std::size_t sheet;
    CellRange range;
};

// Whether the engine evaluates the node's formula, and what it reads,
// appended to `targets` in the formula's order.
void prepare(Node& node, SheetNames& names, std::vector<Target>& targets) {
    if (!node.expr)
        return;
    node.evaluable = !node.array && eval::arity_ok(*node.expr) && eval::evaluable(*node.expr);
    for (const eval::Dependency& dependency : eval::dependencies(*node.expr)) {
        const std::optional<std::size_t> to =
            dependency.sheet ? names.find(*dependency.sheet) : std::optional<std::size_t>(node.position.sheet);
        if (to)
            targets.push_back({*to, dependency.range});
    }
}

// The single cells the targets expand to; larger ones are scanned as rectangles.
std::uint64_t expanded_reads(std::span<const Target> targets) {
    std::uint64_t expanded = 0;
    for (const Target& target : targets)
        if (target.range.area() <= expanded_cells)
            expanded += target.range.area();
    return expanded;
}

// Enters what node n reads into the graph, in order.
void link(Graph& graph, std::size_t n, std::span<const Target> targets, Stage stage) {
    Node& node = graph.nodes[n];
    if (stage == Stage::Update)
        node.cells.reserve(expanded_reads(targets));
    for (const Target& target : targets) {
        if (target.range.area() > expanded_cells) {
            graph.ranges.emplace_back(n, target.sheet, target.range);
            node.has_ranges = true;
            continue;
        }
        for (std::uint64_t row = target.range.start.row; row <= target.range.end.row; ++row)
            for (std::uint64_t column = target.range.start.column; column <= target.range.end.column; ++column) {
                const Position read{target.sheet, {std::uint32_t(row), std::uint32_t(column)}};
                if (stage == Stage::Build && add_read(graph, {read, n}))
                    continue;
                graph.readers[read].push_back(n);
                if (stage == Stage::Update)
                    node.cells.push_back(read);
            }
    }
}

// A node added after the build.
void add_node(Graph& graph, SheetNames& names, std::size_t sheet, CellRef ref, std::optional<formula::Expr> expr,
              std::optional<CellRange> array) {
    const std::size_t n = graph.nodes.size();
    graph.positions[{sheet, ref}] = n;
    ++graph.alive;
    Node& node = graph.nodes.emplace_back(std::move(expr), Position{sheet, ref}, false);
    node.array = array;
    std::vector<Target> targets;
    prepare(node, names, targets);
    link(graph, n, targets, Stage::Update);
}

void remove_node(Graph& graph, const Position& p) {
    const std::optional<std::size_t> found = graph.find(p);
    if (!found)
        return;
    const std::size_t n = *found;
    graph.positions.erase(p);
    Node& node = graph.nodes[n];
    for (const Position& read : node.cells) {
        auto readers = graph.readers.find(read);
        if (readers == graph.readers.end())
            continue;
        readers->second.erase(n);
        if (readers->second.empty())
            graph.readers.erase(readers);
    }
    if (node.has_ranges)
        std::erase_if(graph.ranges, [n](const auto& entry) { return std::get<0>(entry) == n; });
    // The position stays: the build's nodes are searched by it.
    node.expr.reset();
    node.cells = {};
    node.evaluable = false;
    node.has_ranges = false;
    node.alive = false;
    --graph.alive;
}

std::vector<std::string> folded_names(const std::vector<Sheet>& sheets) {
    std::vector<std::string> out;
    out.reserve(sheets.size());
    for (const Sheet& sheet : sheets)
        out.push_back(names::fold(sheet.name));
    return out;
}

// The parse with the workbook's defined names standing for what they name.
std::optional<formula::Expr> named(std::optional<formula::Expr> expr, const std::vector<Sheet>& sheets, std::size_t sheet) {
    if (expr && sheets[sheet].defined_names)
        eval::resolve_names(*expr, sheets, sheet);
    return expr;
}

struct FormulaCell {
    std::size_t sheet;
    CellRef ref;
    const Cell* cell;
    std::optional<CellRange> array;
};

// The formula cells of the graph in position order: those the engine
// evaluates and the anchors of array formulas, which it only marks stale.
std::vector<FormulaCell> engine_formulas(const std::vector<Sheet>& sheets) {
    std::vector<FormulaCell> formulas;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const Sheet& sheet = sheets[s];
        std::unordered_map<CellRef, CellRange> ranges;
        for (const CellRange& range : sheet.array_ranges)
            ranges.emplace(range.start, range);
        for (const auto& [ref, cell] : sheet.cells) {
            if (!cell.formula)
                continue;
            std::optional<CellRange> array;
            if (!sheet.array_cells.empty() && sheet.array_cells.contains(ref)) {
                const auto range = ranges.find(ref);
                array = range != ranges.end() ? range->second : CellRange{ref, ref};
            }
            formulas.push_back({s, ref, &cell, array});
        }
    }
    return formulas;
}

// The range of the array formula anchored at `at`, if one is.
std::optional<CellRange> array_at(const Sheet& sheet, CellRef at) {
    if (sheet.array_cells.empty() || !sheet.array_cells.contains(at))
        return std::nullopt;
    const auto found = std::ranges::find_if(sheet.array_ranges, [&](const CellRange& r) { return r.start == at; });
    return found != sheet.array_ranges.end() ? *found : CellRange{at, at};
}

// The cells of an array formula's range besides its anchor, in position
// order: every one of a small range, only those that exist of a larger one.
template <typename Visit>
void for_each_member(const Sheet& sheet, const CellRange& range, Visit&& visit) {
    if (range.start == range.end)
        return;
    if (range.area() <= 4096) {
        for (std::uint32_t row = range.start.row; row <= range.end.row; ++row)
            for (std::uint32_t column = range.start.column; column <= range.end.column; ++column)
                if (CellRef at{row, column}; at != range.start)
                    visit(at);
        return;
    }
    auto it = sheet.cells.lower_bound(range.start);
    while (it != sheet.cells.end() && it->first.row <= range.end.row) {
        const CellRef at = it->first;
        if (at.column < range.start.column) {
            it = sheet.cells.lower_bound({at.row, range.start.column});
        } else if (at.column > range.end.column) {
            if (at.row == range.end.row)
                break;
            it = sheet.cells.lower_bound({at.row + 1, range.start.column});
        } else {
            if (at != range.start)
                visit(at);
            ++it;
        }
    }
}

// Every node is made in place, and every read goes into a list sized for
// all of them: growing either would move what it holds, and each such move
// costs as much as making it.
Graph build(const std::vector<Sheet>& sheets, const std::vector<FormulaCell>& formulas) {
    Graph graph;
    graph.nodes.reserve(formulas.size());
    graph.alive = formulas.size();
    SheetNames names(sheets);
    formula::ParseCache parses;
    std::vector<Target> targets;
    // ends[i] closes the targets of node i.
    std::vector<std::size_t> ends;
    ends.reserve(formulas.size());
    for (const FormulaCell& f : formulas) {
        Node& node = graph.nodes.emplace_back(named(parses.parse(*f.cell->formula, f.ref), sheets, f.sheet),
                                              Position{f.sheet, f.ref}, false);
        node.array = f.array;
        prepare(node, names, targets);
        ends.push_back(targets.size());
    }
    graph.reads.reserve(expanded_reads(targets));
    std::size_t begin = 0;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        link(graph, n, std::span(targets).subspan(begin, ends[n] - begin), Stage::Build);
        begin = ends[n];
    }
    graph.built = graph.nodes.size();
    graph.names = folded_names(sheets);
    return graph;
}

Graph build(const std::vector<Sheet>& sheets) { return build(sheets, engine_formulas(sheets)); }

// The written cells' formulas replace their old nodes.
void update(Graph& graph, const std::vector<Sheet>& sheets, const std::vector<Position>& written) {
    SheetNames names(sheets);
    for (const Position& p : written) {
        remove_node(graph, p);
        if (p.sheet >= sheets.size())
            continue;
        const Cell* cell = sheets[p.sheet].cell(p.cell);
        if (cell && cell->formula)
            add_node(graph, names, p.sheet, p.cell, named(formula::parse(*cell->formula), sheets, p.sheet),
                     array_at(sheets[p.sheet], p.cell));
    }
    // Dead nodes only cost their slot; past half the list they are compacted away.
    if (graph.nodes.size() > 1024 && graph.alive * 2 < graph.nodes.size()) {
        std::vector<std::string> kept = std::move(graph.names);
        const std::size_t shifts = graph.shifts;
        graph = build(sheets);
        graph.names = std::move(kept);
        graph.shifts = shifts;
    }
}

std::vector<bool> mark_dirty(const Graph& graph, const std::vector<Sheet>& sheets, const std::vector<Position>& seeds) {
    std::vector<bool> dirty(graph.nodes.size(), false);
    std::size_t marked = 0;
    for (const Position& seed : seeds)
        if (auto n = graph.find(seed); n && !dirty[*n]) {
            dirty[*n] = true;
            ++marked;
        }
    // Seeds that are every node, as at load, leave nothing to spread to.
    if (marked == graph.alive)
        return dirty;
    // First in, first out: `next` is the front.
    std::vector<Position> queue(seeds);
    // What reads the cells of a dirty array formula's range is dirty too.
    const auto spread = [&](std::size_t n) {
        const Node& node = graph.nodes[n];
        queue.push_back(node.position);
        if (node.array)
            for_each_member(sheets[node.position.sheet], *node.array,
                            [&](CellRef at) { queue.push_back({node.position.sheet, at}); });
    };
    for (const Position& seed : seeds)
        if (auto n = graph.find(seed); n && graph.nodes[*n].array)
            spread(*n);
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const Position p = queue[next];
        graph.for_each_dependent(p, [&](std::size_t d) {
            if (dirty[d])
                return;
            dirty[d] = true;
            spread(d);
        });
    }
    return dirty;
}

// The cells of the array formula's range besides its anchor keep their
// values, no longer current, before anything that reads them is evaluated.
void mark_members_stale(std::vector<Sheet>& sheets, const Node& node, std::vector<Position>& changed) {
    Sheet& sheet = sheets[node.position.sheet];
    // A cell of the range that holds nothing is stale too, for what reads it.
    for_each_member(sheet, *node.array, [&](CellRef at) {
        if (sheet.stale_cells.insert(at).second && sheet.cell(at))
            changed.push_back({node.position.sheet, at});
    });
}

// Kahn's algorithm over the dirty nodes; what it leaves out lies on a cycle.
std::vector<std::size_t> evaluation_order(const Graph& graph, const std::vector<std::size_t>& dirty_list,
                                          const std::vector<bool>& dirty) {
    std::vector<std::size_t> in_degree(graph.nodes.size(), 0);
    // The successors of dirty_list[i] are successors[first[i]] to successors[first[i + 1]].
    std::vector<std::size_t> first;
    first.reserve(dirty_list.size() + 1);
    std::vector<std::size_t> successors;
    for (std::size_t i = 0; i < dirty_list.size(); ++i) {
        const std::size_t n = dirty_list[i];
        first.push_back(successors.size());
        graph.for_each_dependent(graph.nodes[n].position, [&](std::size_t d) {
            if (!dirty[d])
                return;
            successors.push_back(d);
            ++in_degree[d];
        });
    }
    first.push_back(successors.size());
    std::vector<std::size_t> order;
    order.reserve(dirty_list.size());
    for (std::size_t n : dirty_list)
        if (in_degree[n] == 0)
            order.push_back(n);
    // The order is its own ready queue: what is ready is appended behind.
    for (std::size_t next = 0; next < order.size(); ++next) {
        // The dirty list is ascending.
        const auto i = std::size_t(std::lower_bound(dirty_list.begin(), dirty_list.end(), order[next]) - dirty_list.begin());
        for (std::size_t k = first[i]; k < first[i + 1]; ++k)
            if (--in_degree[successors[k]] == 0)
                order.push_back(successors[k]);
    }
    return order;
}

// True when the stored value changed (and the position was listed).
bool store(std::vector<Sheet>& sheets, const Position& p, CellValue value, std::vector<Position>& changed) {
    auto& cells = sheets[p.sheet].cells;
    auto it = cells.find(p.cell);
    if (it == cells.end())
        return true;
    if (it->second.value == value)
        return false;
    it->second.value = std::move(value);
    changed.push_back(p);
    return true;
}

void evaluate(std::vector<Sheet>& sheets, const Node& node, std::vector<Position>& changed) {
    Sheet& sheet = sheets[node.position.sheet];
    const CellRef ref = node.position.cell;
    if (!node.evaluable) {
        const Cell* cell = sheet.cell(ref);
        CellValue kept = cell && !cell->value.is_empty() ? cell->value : eval::error("#NAME?");
        sheet.stale_cells.insert(ref);
        // The value it keeps is no longer current: it counts as changed,
        // so that a save does not write it as the formula's.
        if (!store(sheets, node.position, std::move(kept), changed))
            changed.push_back(node.position);
        return;
    }
    eval::Context context(sheets, node.position.sheet);
    CellValue value = context.value(*node.expr);
    if (value.is_empty())
        value = CellValue::number(0);
    const bool stale = context.read_stale();
    if (stale)
        sheet.stale_cells.insert(ref);
    else if (!sheet.stale_cells.empty())
        sheet.stale_cells.erase(ref);
    if (!store(sheets, node.position, std::move(value), changed) && stale)
        changed.push_back(node.position);
}

} // namespace

namespace eval {

std::vector<Dependency> dependencies(const formula::Expr& expr) {
    // One walk; the sum ranges of SUMIF go after every reference.
    std::vector<Dependency> out;
    std::vector<Dependency> sum_ranges;
    formula::walk(expr, [&](const formula::Expr& node) {
        if (node.type == formula::Expr::Type::Reference) {
            out.push_back({node.reference.sheet, reference_rect(node.reference)});
            return;
        }
        if (node.type != formula::Expr::Type::Call || node.text != "SUMIF" || node.children.size() != 3)
            return;
        const auto& criteria = node.children[0];
        const auto& sums = node.children[2];
        if (criteria.type != formula::Expr::Type::Reference || sums.type != formula::Expr::Type::Reference)
            return;
        const CellRange size = reference_rect(criteria.reference);
        const CellRef corner = reference_rect(sums.reference).start;
        const CellRef end{std::min<std::uint32_t>(corner.row + (size.end.row - size.start.row), last_row),
                          std::min<std::uint32_t>(corner.column + (size.end.column - size.start.column), last_column)};
        sum_ranges.push_back({sums.reference.sheet, {corner, end}});
    });
    out.insert(out.end(), std::make_move_iterator(sum_ranges.begin()), std::make_move_iterator(sum_ranges.end()));
    return out;
}

std::vector<Position> recalc(std::vector<Sheet>& sheets, const std::vector<Position>& seeds, const DependencyGraph& graph) {
    const std::vector<bool> dirty = mark_dirty(graph, sheets, seeds);
    std::vector<std::size_t> dirty_list;
    for (std::size_t n = 0; n < dirty.size(); ++n)
        if (dirty[n])
            dirty_list.push_back(n);
    const std::vector<std::size_t> order = evaluation_order(graph, dirty_list, dirty);
    std::vector<Position> changed;
    std::vector<bool> ordered(graph.nodes.size(), false);
    for (std::size_t n : order)
        ordered[n] = true;
    for (std::size_t n : dirty_list) {
        if (ordered[n])
            continue;
        const Position& p = graph.nodes[n].position;
        sheets[p.sheet].stale_cells.insert(p.cell);
        store(sheets, p, error("#REF!"), changed);
    }
    for (std::size_t n : dirty_list)
        if (graph.nodes[n].array)
            mark_members_stale(sheets, graph.nodes[n], changed);
    for (std::size_t n : order)
        evaluate(sheets, graph.nodes[n], changed);
    return changed;
}

std::vector<Position> recalc(std::vector<Sheet>& sheets, const std::vector<Position>& seeds) {
    return recalc(sheets, seeds, build(sheets));
}

KeptGraph::KeptGraph() = default;
KeptGraph::~KeptGraph() = default;
KeptGraph::KeptGraph(const KeptGraph&) {}
KeptGraph& KeptGraph::operator=(const KeptGraph& other) {
    if (this != &other)
        m_graph.reset();
    return *this;
}
KeptGraph::KeptGraph(KeptGraph&&) noexcept = default;
KeptGraph& KeptGraph::operator=(KeptGraph&&) noexcept = default;

std::size_t KeptGraph::bytes() const {
    if (!m_graph)
        return 0;
    // Each hash node with its links, cached hash and allocator header; a
    // formula tree block by block, its texts only past the inline buffer.
    constexpr std::size_t block = 16;
    const DependencyGraph& g = *m_graph;
    std::size_t bytes = sizeof(DependencyGraph) + g.nodes.capacity() * sizeof(Node) +
                        g.ranges.capacity() * sizeof(g.ranges[0]) + g.reads.capacity() * sizeof(Read);
    for (const Node& node : g.nodes) {
        bytes += node.cells.capacity() * sizeof(Position);
        if (node.expr)
            formula::walk(*node.expr, [&](const formula::Expr& e) {
                bytes += e.children.capacity() * sizeof(formula::Expr) + (e.children.empty() ? 0 : block);
                if (e.text.capacity() > 15)
                    bytes += e.text.capacity() + 1 + block;
            });
    }
    const auto hashed = [&](const auto& map) {
        return map.bucket_count() * sizeof(void*) + map.size() * (2 * sizeof(void*) + sizeof(*map.begin()) + block);
    };
    return bytes + hashed(g.positions) + hashed(g.readers);
}

const DependencyGraph& KeptGraph::after_edit(const std::vector<Sheet>& sheets, std::size_t shifts,
                                             const std::vector<Position>& written) {
    if (m_graph && m_graph->shifts == shifts && m_graph->names == folded_names(sheets)) {
        update(*m_graph, sheets, written);
    } else {
        m_graph = std::make_unique<DependencyGraph>(build(sheets));
        m_graph->shifts = shifts;
    }
    return *m_graph;
}

} // namespace eval

void Workbook::fill_missing_values(std::vector<Sheet>& sheets) {
    // The file's values of array formulas stand; one it left without a value
    // is marked not computed, with its range and what reads them.
    const std::vector<FormulaCell> formulas = engine_formulas(sheets);
    std::vector<Position> seeds;
    for (const FormulaCell& f : formulas)
        if (f.cell->value.is_empty())
            seeds.push_back({f.sheet, f.ref});
    if (seeds.empty())
        return;
    // Mostly in position order, so each goes at the end.
    // The cells of an array formula's range besides its anchor only went stale.
    for (const Position& p : eval::recalc(sheets, seeds, build(sheets, formulas)))
        if (const Cell* cell = sheets[p.sheet].cell(p.cell); cell && cell->formula)
            sheets[p.sheet].computed.insert(sheets[p.sheet].computed.end(), p.cell);
}

void Workbook::recalculate(const std::vector<Position>& changed) {
    const eval::DependencyGraph& kept = graph.after_edit(sheets, shifts.size(), changed);
    for (const Position& p : eval::recalc(sheets, changed, kept))
        sheets[p.sheet].edits.try_emplace(p.cell, Edit::Value);
    modified = true;
}

} // namespace core::workbook
