// A libFuzzer mutator for zip inputs: one entry is unpacked, mutated (with the
// target's dictionary) and packed again, so changes land in the markup the
// reader parses rather than in deflated bytes whose checksum then fails.
// Inputs that are no zip are mutated as raw bytes.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/package/zip_package.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace fuzz {

// Well-formed pieces of office markup: markers, wrappers, runs, fields,
// tables and the text shapes the typesetter finds hard.
inline constexpr std::string_view fragments[] = {
    R"(<w:bookmarkStart w:id="90" w:name="_GoBack"/>)",
    R"(<w:bookmarkEnd w:id="90"/>)",
    R"(<w:commentRangeStart w:id="91"/>)",
    R"(<w:commentRangeEnd w:id="91"/>)",
    R"(<w:permStart w:id="92" w:edGrp="everyone"/>)",
    R"(<w:permEnd w:id="92"/>)",
    R"(<w:moveToRangeStart w:id="93" w:name="m"/>)",
    R"(<w:moveToRangeEnd w:id="93"/>)",
    R"(<w:proofErr w:type="spellStart"/>)",
    R"(<w:r><w:t>word</w:t></w:r>)",
    R"(<w:r><w:rPr><w:sz w:val="1200"/></w:rPr><w:t>W&#x303;</w:t></w:r>)",
    R"(<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t xml:space="preserve"> a </w:t><w:tab/><w:br/></w:r>)",
    R"(<w:r><w:commentReference w:id="91"/></w:r>)",
    R"(<w:r><w:footnoteReference w:id="1"/></w:r>)",
    R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)",
    R"(<w:r><w:instrText> PAGE </w:instrText></w:r>)",
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)",
    R"(<w:ins w:id="94" w:author="x"><w:r><w:t>in</w:t></w:r></w:ins>)",
    R"(<w:del w:id="95" w:author="x"><w:r><w:delText>out</w:delText></w:r></w:del>)",
    R"(<w:moveTo w:id="96" w:author="x"><w:r><w:t>moved</w:t></w:r></w:moveTo>)",
    R"(<w:hyperlink w:anchor="a"><w:r><w:t>link</w:t></w:r></w:hyperlink>)",
    R"(<w:smartTag w:element="x"><w:r><w:t>tag</w:t></w:r></w:smartTag>)",
    R"(<w:customXml w:element="x"><w:r><w:t>custom</w:t></w:r></w:customXml>)",
    R"(<w:fldSimple w:instr="PAGE"><w:r><w:t>1</w:t></w:r></w:fldSimple>)",
    R"(<w:dir w:val="rtl"><w:r><w:t>&#x645;&#x631;&#x62D;&#x628;&#x627;</w:t></w:r></w:dir>)",
    R"(<w:sdt><w:sdtContent><w:r><w:t>sdt</w:t></w:r></w:sdtContent></w:sdt>)",
    R"(<w:p><w:r><w:t>para</w:t></w:r></w:p>)",
    R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="8"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p>)",
    R"(<w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:gridSpan w:val="3"/><w:vMerge w:val="restart"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>)",
    R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice Requires="wps"><w:r><w:t>choice</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>fallback</w:t></w:r></mc:Fallback></mc:AlternateContent>)",
    R"(<a:r><a:t>slide</a:t></a:r>)",
    R"(<a:br/>)",
    R"(<a:fld id="{1}" type="slidenum"><a:t>1</a:t></a:fld>)",
    R"(<c r="A1" t="s"><v>0</v></c>)",
    R"(<c r="B2" t="inlineStr"><is><t>cell</t></is></c>)",
    R"(<si><r><t>shared</t></r></si>)",
    R"(<text:span text:style-name="T1">span</text:span>)",
    R"(<text:s text:c="4294967295"/>)",
    R"(<text:tab/>)",
    R"(<text:line-break/>)",
    R"(<text:bookmark text:name="b"/>)",
    R"(<text:a xlink:href="https://example.org/">link</text:a>)",
    R"(<text:note text:id="n9" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>note</text:p></text:note-body></text:note>)",
    R"(<text:change-start text:change-id="ct1"/>)",
    R"(<text:p>para</text:p>)",
    R"(<table:table-cell office:value-type="string"><text:p>cell</text:p></table:table-cell>)",
};

inline bool is_text_part(std::string_view name) {
    return name == "word/document.xml" || name == "content.xml" || name == "xl/sharedStrings.xml" ||
           (name.starts_with("ppt/slides/slide") && name.ends_with(".xml")) ||
           (name.starts_with("xl/worksheets/sheet") && name.ends_with(".xml")) ||
           (name.starts_with("word/") && (name.find("header") != std::string_view::npos ||
                                          name.find("footer") != std::string_view::npos ||
                                          name.find("notes.xml") != std::string_view::npos));
}

// The name of the tag that starts at `at`: "w:r" for `<w:r w:rsidR="1">`.
inline std::string_view tag_name(std::string_view markup, std::size_t at) {
    const std::size_t end = std::min(markup.find_first_of(" \t\r\n/>", at + 1), markup.size());
    return markup.substr(at + 1, end - at - 1);
}

// Whether some fragment starts with an element of this name.
inline bool fragment_head(std::string_view name) {
    for (auto fragment : fragments) {
        if (tag_name(fragment, 0) == name)
            return true;
    }
    return false;
}

// Puts a fragment, or a copy of an element already there, in front of a
// random start tag. False when the part has no start tag.
template <typename Random>
bool insert_fragment(std::string& content, Random& random) {
    // Start tags only: in front of an end tag a fragment often lands in text.
    std::vector<std::size_t> starts;
    for (std::size_t at = content.find('<'); at != std::string::npos && at + 1 < content.size(); at = content.find('<', at + 1)) {
        if (std::isalpha(static_cast<unsigned char>(content[at + 1])))
            starts.push_back(at);
    }
    if (starts.empty())
        return false;
    // Half the time only where an element a fragment starts with stands, so
    // the fragment lands among siblings (a marker beside a run or a wrapper,
    // a cell beside a cell) rather than inside run properties.
    if (random() % 2 == 0) {
        std::vector<std::size_t> heads;
        for (auto at : starts) {
            if (fragment_head(tag_name(content, at)))
                heads.push_back(at);
        }
        if (!heads.empty())
            starts = std::move(heads);
    }
    const std::size_t tags = starts.size();
    auto nth_tag = [&starts](std::size_t n) { return starts[n]; };
    const std::size_t at = nth_tag(random() % tags);
    if (random() % 4 == 0) {
        // A copy of some empty element (`<…/>`) of this part.
        const std::size_t from = nth_tag(random() % tags);
        const std::size_t end = content.find('>', from);
        if (end != std::string::npos && content[end - 1] == '/') {
            content.insert(at, content.substr(from, end + 1 - from));
            return true;
        }
    }
    // A fragment of the part's own vocabulary: its first tag's prefix occurs there.
    auto fragment = fragments[random() % std::size(fragments)];
    for (int tries = 0; tries < 16; ++tries) {
        const auto prefix = fragment.substr(0, fragment.find_first_of(": >/"));
        if (content.find(prefix) != std::string::npos)
            break;
        fragment = fragments[random() % std::size(fragments)];
    }
    content.insert(at, fragment);
    return true;
}

// OpenDocument wants its "mimetype" entry stored; other formats have none.
inline std::size_t mutate_zip(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    static const std::string stored[] = {"mimetype"};
    namespace package = core::document::package;
    std::minstd_rand random(seed);
    // Now and then the container itself is mutated.
    if (random() % 16 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    auto archive = package::Package::open(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive)
        return LLVMFuzzerMutate(data, size, max_size);
    auto names = archive->names();
    if (names.empty())
        return LLVMFuzzerMutate(data, size, max_size);
    // Markup parts are where the readers' logic is; favour them, and half
    // the time take a part that holds the document's text.
    std::string name = names[random() % names.size()];
    for (int tries = 0; tries < 4 && !(name.ends_with(".xml") || name.ends_with(".rels")); ++tries)
        name = names[random() % names.size()];
    if (random() % 2 == 0) {
        std::vector<std::string> text_parts;
        for (const auto& candidate : names) {
            if (is_text_part(candidate))
                text_parts.push_back(candidate);
        }
        if (!text_parts.empty())
            name = text_parts[random() % text_parts.size()];
    }
    auto entry = archive->read(name);
    if (!entry || !*entry)
        return LLVMFuzzerMutate(data, size, max_size);
    std::string content = std::move(**entry);
    if (random() % 2 == 0 && insert_fragment(content, random)) {
        // Half the time a whole element goes in where a tag starts, so the
        // markup stays well-formed and the reader gets past its parser.
    } else {
        const std::size_t used = content.size();
        content.resize(used + used / 4 + 64);
        content.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(content.data()), used, content.size()));
    }
    archive->put(name, std::move(content));
    auto packed = std::move(*archive).finish(stored);
    if (!packed || packed->size() > max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, packed->data(), packed->size());
    return packed->size();
}

} // namespace fuzz
