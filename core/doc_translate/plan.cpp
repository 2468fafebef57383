#include "core/doc_translate/plan.hpp"

#include "core/doc_translate/format.hpp"

namespace core::doc_translate::format {

std::unique_ptr<locate::Locator> LocatorSpec::build() const {
    return std::make_unique<locate::FixedLocator>(fixed.section, fixed.drawing);
}

Result<std::vector<PartPlan>> word_plan(const package::Package& package) {
    using locate::Section;
    const auto main = TRY(main_part(package));
    const auto rels = TRY(package.relationships(main));
    std::vector<PartPlan> plans;
    const auto add = [&](std::string part, Section section) {
        plans.push_back({std::move(part), {{std::move(section), false}}, &scan::word_vocabulary()});
    };
    add(main, Section{Section::Body{}});
    std::uint64_t n = 0;
    for (auto& target : targets_of(rels, "header"))
        add(std::move(target), Section{Section::Header{++n}});
    n = 0;
    for (auto& target : targets_of(rels, "footer"))
        add(std::move(target), Section{Section::Footer{++n}});
    for (auto& target : targets_of(rels, "footnotes"))
        add(std::move(target), Section{Section::Footnotes{}});
    for (auto& target : targets_of(rels, "endnotes"))
        add(std::move(target), Section{Section::Endnotes{}});
    for (auto& target : targets_of(rels, "comments"))
        add(std::move(target), Section{Section::Comments{}});
    return plans;
}

} // namespace core::doc_translate::format
