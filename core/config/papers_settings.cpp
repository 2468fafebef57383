/*
 * Binds the [papers] keys and those of its page ranges. The four kinds of paper share the
 * PageRange table, so a key changed there changes in all four sub-sections.
 */
#include "core/config/papers_settings.hpp"

namespace core::config {

std::span<const Field<PageRange>> RecordInfo<PageRange>::fields() {
    // The member is called default_count because "default" is a C++ keyword; the key in the file
    // keeps the short name.
    static const Field<PageRange> table[] = {
        field<&PageRange::min>("min"),
        field<&PageRange::max>("max"),
        field<&PageRange::default_count>("default"),
    };
    return table;
}

std::span<const Field<PapersSettings>> RecordInfo<PapersSettings>::fields() {
    // Both polling intervals are in milliseconds, unlike the _secs settings of other sections: the
    // default 3000 is 3 seconds.
    static const Field<PapersSettings> table[] = {
        positive_field<&PapersSettings::poll_ms>("poll_ms"),
        positive_field<&PapersSettings::retry_poll_ms>("retry_poll_ms"),
        usize_field<&PapersSettings::topic_max_chars>("topic_max_chars"),
        usize_field<&PapersSettings::instructions_max_chars>("instructions_max_chars"),
        usize_field<&PapersSettings::title_page_max_chars>("title_page_max_chars"),
        positive_field<&PapersSettings::history_per_page>("history_per_page"),
        field<&PapersSettings::languages>("languages"),
        field<&PapersSettings::referat>("referat"),
        field<&PapersSettings::slides>("slides"),
        field<&PapersSettings::business_plan>("business_plan"),
        field<&PapersSettings::dissertation>("dissertation"),
    };
    return table;
}

} // namespace core::config
