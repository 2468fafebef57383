// Defined names in formulas: a name the workbook defines stands for the
// formula it was given, so it evaluates and is depended on as that formula's
// references are.
#include "core/workbook/eval/eval.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook {

void share_defined_names(std::vector<Sheet>& sheets, DefinedNames names) {
    std::shared_ptr<const DefinedNames> shared;
    if (!names.empty())
        shared = std::make_shared<const DefinedNames>(std::move(names));
    for (Sheet& sheet : sheets)
        sheet.defined_names = shared;
}

namespace eval {
namespace {

// Names defined through other names resolve this deep; a name that reaches
// itself stops there and stays a name.
constexpr int max_name_depth = 8;

const DefinedName* lookup(const DefinedNames& table, std::string_view name, std::size_t sheet) {
    const std::string folded = names::fold(name);
    const DefinedName* global = nullptr;
    for (const DefinedName& entry : table) {
        if (names::fold(entry.name) != folded)
            continue;
        if (entry.sheet == sheet)
            return &entry;
        if (!entry.sheet && !global)
            global = &entry;
    }
    return global;
}

void resolve(formula::Expr& expr, const DefinedNames& table, std::size_t sheet, int depth) {
    std::vector<formula::Expr*> found;
    formula::walk(expr, [&](formula::Expr& node) {
        if (node.type == formula::Expr::Type::Name)
            found.push_back(&node);
    });
    // Each node is replaced in place: the pointers to the others stay good.
    for (formula::Expr* node : found) {
        const DefinedName* entry = lookup(table, node->text, sheet);
        if (!entry)
            continue;
        std::optional<formula::Expr> meaning = formula::parse(entry->formula);
        if (!meaning)
            continue;
        if (depth + 1 < max_name_depth)
            resolve(*meaning, table, sheet, depth + 1);
        *node = std::move(*meaning);
    }
}

} // namespace

void resolve_names(formula::Expr& expr, const std::vector<Sheet>& sheets, std::size_t sheet) {
    if (sheet >= sheets.size() || !sheets[sheet].defined_names || sheets[sheet].defined_names->empty())
        return;
    resolve(expr, *sheets[sheet].defined_names, sheet, 0);
}

} // namespace eval
} // namespace core::workbook
