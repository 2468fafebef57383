/*
 * Finds and parses the parts that DOCX steps share, and writes back the changed ones. locate goes
 * from the package's root relationships to the main part, through that part's relationships to
 * styles and numbering, and then to the content types. attach alters only the Parts in memory.
 * save calls it for changed styles or numbering that have no part name, so relationships and
 * content types are written after those two.
 */
#include "core/docx/parts.hpp"

#include <fmt/format.h>

#include "core/package/part_names.hpp"
#include "core/package/zip_writer.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

CoreError missing(std::string_view part) { return CoreError::convert(fmt::format("not a word document: missing {}", part)); }

constexpr std::string_view styles_content_type = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
constexpr std::string_view numbering_content_type =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";

} // namespace

// A part that is present but cannot be read or parsed is an error, not an empty result, so damaged
// styles or numbering make locate fail.
Result<std::optional<xml::Element>> Parts::optional(const package::Package& package,
                                                    const std::optional<std::string>& part) {
    if (!part)
        return std::optional<xml::Element>{};
    auto bytes = TRY(package.read(*part));
    if (!bytes)
        return std::optional<xml::Element>{};
    return std::optional<xml::Element>{TRY(xml::parse(*bytes))};
}

Result<Parts> Parts::locate(const package::Package& package) {
    auto root_rels = TRY(opc::Relationships::load(package, ""));
    // Without a relationship of this type, the usual name of the main part is tried.
    auto main = root_rels.by_type(office_document_type).value_or("word/document.xml");
    if (!package.contains(main))
        return fail(missing(main));
    auto rels = TRY(opc::Relationships::load(package, main));
    auto styles_part = rels.by_type(styles_type);
    auto styles_root = TRY(optional(package, styles_part));
    auto numbering_part = rels.by_type(numbering_type);
    auto numbering_root = TRY(optional(package, numbering_part));
    const opc::Conformance conformance = root_rels.conformance();
    // The root relationships decide the conformance for the main part's relationships too.
    rels.set_conformance(conformance);
    // Only the roots are filled in. The part names stay as found, and save goes by the name, not
    // the root, when it decides whether to attach.
    if (conformance == opc::Conformance::Strict) {
        // Built here for a save to add: in the package's terms.
        if (!styles_root) {
            styles_root = Styles(std::nullopt, std::nullopt).root();
            opc::declare_in_terms(*styles_root, conformance);
        }
        if (!numbering_root) {
            numbering_root = Numbering(std::nullopt, std::nullopt).root();
            opc::declare_in_terms(*numbering_root, conformance);
        }
    }
    auto types_bytes = TRY(package.read(opc::content_types_part));
    if (!types_bytes)
        return fail(missing(opc::content_types_part));
    auto types_root = TRY(xml::parse(*types_bytes));
    return Parts{
        .main = std::move(main),
        .rels = std::move(rels),
        .styles = Styles(std::move(styles_part), std::move(styles_root)),
        .numbering = Numbering(std::move(numbering_part), std::move(numbering_root)),
        .content_types = opc::ContentTypes(std::move(types_root)),
        .conformance = conformance,
    };
}

// With the main part in the folder word, the target "styles.xml" names the part styles.xml in that
// folder. The relationship keeps the relative target, while the content type is registered under
// the resolved name.
AttachedPart Parts::attach(std::string_view target, std::string_view type, std::string_view content_type) {
    auto part = opc::resolve_target(opc::directory(main), target);
    auto id = rels.insert(type, target, false);
    content_types.ensure_override(part, content_type);
    return {std::move(part), std::move(id)};
}

// Takes the Parts by value because attaching changes their relationships and content types; a
// caller that passes a copy does not see those changes. When the numbering fails, the package may
// already hold the new styles.
Result<std::size_t> Parts::save(Parts parts, package::Package& package) {
    std::size_t dropped = 0;
    auto put = [&](const std::string& name, const xml::Element& root) {
        std::string out;
        dropped += xml::serialize_into(root, out);
        package.put(name, std::move(out));
    };
    if (parts.styles.changed())
        put(parts.styles.part() ? *parts.styles.part() : parts.attach("styles.xml", styles_type, styles_content_type).part,
            parts.styles.root());
    if (parts.numbering.changed()) {
        auto name = parts.numbering.part() ? *parts.numbering.part()
                                           : parts.attach("numbering.xml", numbering_type, numbering_content_type).part;
        // A document of many lists has a large numbering part: it is deflated as it is written.
        package::DeflateStream stream;
        // The drain returns nothing, so the first failed append is remembered here and checked
        // after the last piece. Later pieces are then skipped but still cleared, which keeps the
        // buffer from growing.
        Result<void> streamed;
        const auto drain = [&](std::string& text) {
            if (streamed)
                streamed = stream.append(text);
            text.clear();
        };
        std::string out;
        dropped += parts.numbering.serialize_into(out, drain);
        // Writes what is left since the last hand-over, which for a small part is all of it.
        drain(out);
        TRY(streamed);
        package.put_deflated(name, TRY(std::move(stream).finish()));
    }
    // A link target is outside text: it can carry what XML cannot.
    if (parts.rels.dirty())
        put(parts.rels.path(), parts.rels.root());
    // Comes after both possible attach calls, since each may add a content type.
    parts.content_types.save(package);
    return dropped;
}

} // namespace core::document::docx
