/*
 * Holds the constant rows that encoding handles index by position. Label lookup scans the rows
 * from the top, and conversion then takes the codec and, for ICU rows, the converter names from
 * the row found. Position therefore carries meaning: the first eight rows must stay in the order
 * of the constants in the header, and the same index keys the ICU table cache. That cache keeps
 * one table per row, built from whichever converter name arrives first, so a single-byte row needs
 * the same mapping behind its decoder and encoder names. GBK can name two converters because both
 * are multi-byte and get no table.
 */
#include "core/text/encoding_table.hpp"

namespace core::text::table {
namespace {

// WHATWG's encoding set, less ISO-8859-8-I, ISO-8859-16 and x-user-defined,
// which ICU's data lacks or which no reader here meets. The labels add the
// names the charset detector reports ("mac-cyrillic", "tis-620").
constexpr Entry table_entries[] = {
    {"UTF-8", Codec::Utf8, nullptr, nullptr, "utf-8 utf8 unicode-1-1-utf-8 unicode11utf8 unicode20utf8 x-unicode20utf8"},
    {"UTF-16LE", Codec::Utf16Le, nullptr, nullptr, "utf-16le utf-16 ucs-2 unicode csunicode iso-10646-ucs-2 unicodefeff"},
    {"UTF-16BE", Codec::Utf16Be, nullptr, nullptr, "utf-16be unicodefffe"},
    {"replacement", Codec::Replacement, nullptr, nullptr,
     "replacement csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr"},
    {"IBM866", Codec::Icu, "ibm-866_P100-1995", "ibm-866_P100-1995", "ibm866 866 cp866 csibm866"},
    {"KOI8-R", Codec::Icu, "ibm-878_P100-1996", "ibm-878_P100-1996", "koi8-r cskoi8r koi koi8 koi8_r"},
    {"windows-1251", Codec::Icu, "ibm-5347_P100-1998", "ibm-5347_P100-1998", "windows-1251 cp1251 x-cp1251"},
    {"windows-1252", Codec::Icu, "ibm-5348_P100-1997", "ibm-5348_P100-1997",
     "windows-1252 ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii x-cp1252"},
    {"ISO-8859-2", Codec::Icu, "ibm-912_P100-1995", "ibm-912_P100-1995",
     "iso-8859-2 csisolatin2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", Codec::Icu, "ibm-913_P100-2000", "ibm-913_P100-2000",
     "iso-8859-3 csisolatin3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", Codec::Icu, "ibm-914_P100-1995", "ibm-914_P100-1995",
     "iso-8859-4 csisolatin4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", Codec::Icu, "ibm-915_P100-1995", "ibm-915_P100-1995",
     "iso-8859-5 csisolatincyrillic cyrillic iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", Codec::Icu, "ibm-1089_P100-1995", "ibm-1089_P100-1995",
     "iso-8859-6 arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", Codec::Icu, "ibm-9005_X110-2007", "ibm-9005_X110-2007",
     "iso-8859-7 csisolatingreek ecma-118 elot_928 greek greek8 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", Codec::Icu, "ibm-5012_P100-1999", "ibm-5012_P100-1999",
     "iso-8859-8 csiso88598e csisolatinhebrew hebrew iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual iso-8859-8-i csiso88598i logical"},
    {"ISO-8859-10", Codec::Icu, "iso-8859_10-1998", "iso-8859_10-1998",
     "iso-8859-10 csisolatin6 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", Codec::Icu, "ibm-921_P100-1995", "ibm-921_P100-1995", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", Codec::Icu, "iso-8859_14-1998", "iso-8859_14-1998", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", Codec::Icu, "ibm-923_P100-1998", "ibm-923_P100-1998",
     "iso-8859-15 csisolatin9 iso8859-15 iso885915 iso_8859-15 l9"},
    {"KOI8-U", Codec::Icu, "ibm-1168_P100-2002", "ibm-1168_P100-2002", "koi8-u koi8-ru"},
    {"macintosh", Codec::Icu, "macos-0_2-10.2", "macos-0_2-10.2", "macintosh csmacintosh mac x-mac-roman"},
    {"windows-874", Codec::Icu, "windows-874-2000", "windows-874-2000",
     "windows-874 dos-874 iso-8859-11 iso8859-11 iso885911 tis-620"},
    {"windows-1250", Codec::Icu, "ibm-5346_P100-1998", "ibm-5346_P100-1998", "windows-1250 cp1250 x-cp1250"},
    {"windows-1253", Codec::Icu, "ibm-5349_P100-1998", "ibm-5349_P100-1998", "windows-1253 cp1253 x-cp1253"},
    {"windows-1254", Codec::Icu, "ibm-5350_P100-1998", "ibm-5350_P100-1998",
     "windows-1254 cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 x-cp1254"},
    {"windows-1255", Codec::Icu, "ibm-9447_P100-2002", "ibm-9447_P100-2002", "windows-1255 cp1255 x-cp1255"},
    {"windows-1256", Codec::Icu, "ibm-9448_X100-2005", "ibm-9448_X100-2005", "windows-1256 cp1256 x-cp1256"},
    {"windows-1257", Codec::Icu, "ibm-5353_P100-1998", "ibm-5353_P100-1998", "windows-1257 cp1257 x-cp1257"},
    {"windows-1258", Codec::Icu, "ibm-5354_P100-1998", "ibm-5354_P100-1998", "windows-1258 cp1258 x-cp1258"},
    {"x-mac-cyrillic", Codec::Icu, "macos-7_3-10.2", "macos-7_3-10.2", "x-mac-cyrillic x-mac-ukrainian mac-cyrillic"},
    // GBK decodes as gb18030 does; its encoder stays within the two-byte set.
    {"GBK", Codec::Icu, "gb18030", "windows-936-2000",
     "gbk chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 iso-ir-58 x-gbk cp936 windows-936"},
    {"gb18030", Codec::Icu, "gb18030", "gb18030", "gb18030"},
    {"Big5", Codec::Icu, "windows-950-2000", "windows-950-2000", "big5 big5-hkscs cn-big5 csbig5 x-x-big5 cp950"},
    {"EUC-JP", Codec::Icu, "ibm-33722_P12A_P12A-2009_U2", "ibm-33722_P12A_P12A-2009_U2",
     "euc-jp cseucpkdfmtjapanese x-euc-jp"},
    {"ISO-2022-JP", Codec::Icu, "ISO_2022,locale=ja,version=0", "ISO_2022,locale=ja,version=0",
     "iso-2022-jp csiso2022jp"},
    {"Shift_JIS", Codec::Icu, "ibm-943_P15A-2003", "ibm-943_P15A-2003",
     "shift_jis csshiftjis ms932 ms_kanji shift-jis sjis windows-31j x-sjis cp932"},
    {"EUC-KR", Codec::Icu, "windows-949-2000", "windows-949-2000",
     "euc-kr cseuckr csksc56011987 iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949 "
     "cp949 uhc"},
};

} // namespace

// The span covers a constant array with static storage, so names and labels taken from it can be
// kept as views without copying. Its size follows the array: a row added at the end is found by
// label and listed with no other change. A row inserted earlier shifts those after it; one placed
// before IBM866 would move that from 4 to 5 while its constant still said 4. Labels are compared
// exactly against lower-cased input, so they must be lower case with one space between them, and a
// label present in two rows resolves to the upper one. Handles store the index in one byte.
std::span<const Entry> entries() { return table_entries; }

} // namespace core::text::table
