// The PDFium functions this program calls, declared from the library's
// documented public interface and resolved at run time. Nothing here is
// called without the engine lock (pdfium_library.hpp): PDFium is not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core::pdf::pdfium {

// Opaque handles of the C interface.
struct Document_;
// The handle structs are declared but not defined here, so each handle is a distinct pointer type
// and passing a Page where a Document is expected does not compile.
struct Page_;
struct TextPage_;
struct Bitmap_;
struct Search_;
struct PageObject_;
struct Font_;
struct Annotation_;
struct ClipPath_;
using Document = Document_*;
using Page = Page_*;
using TextPage = TextPage_*;
using Bitmap = Bitmap_*;
using Search = Search_*;
using PageObject = PageObject_*;
using Font = Font_*;
using Annotation = Annotation_*;
using ClipPath = ClipPath_*;

using Bool = int;
using WideString = const unsigned short*; // UTF-16LE, NUL-terminated

// Passed to PDFium by pointer, so the field order and float type are part of the binary interface.
// In page space y grows upwards, so top is normally the larger of the two y values.
struct RectF {
    float left, top, right, bottom;
};

// Maps x to a*x + c*y + e and y to b*x + d*y + f. With {2, 0, 0, 3, 10, 20}, the point (1, 1)
// becomes (12, 23). Its fields are floats, whereas PageObjTransform takes doubles.
struct MatrixF {
    float a, b, c, d, e, f;
};

// PDFium hands the same pointer back as self, so a caller can place this struct at the start of a
// larger one and reach its own data from the callback.
struct FileWrite {
    int version;
    // Returns nonzero to go on; zero makes the save fail.
    int (*write_block)(FileWrite* self, const void* data, unsigned long size);
};

struct FileAccess {
    unsigned long length;
    // Must fill the whole requested block and return nonzero, or return 0. PDFium passes param
    // through unchanged.
    int (*get_block)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* param;
};

inline constexpr unsigned long error_success = 0;
// The render_ values are bits to be combined: both together are 0x11.
inline constexpr int render_annotations = 0x01;
inline constexpr int render_reverse_byte_order = 0x10; // gives R, G, B, A in memory
inline constexpr int font_truetype = 2;
inline constexpr int annotation_link = 4;
inline constexpr int page_object_image = 3;
// The bitmap_ values are what BitmapGetFormat returns, and they decide how many bytes to step per
// pixel.
inline constexpr int bitmap_gray = 1; // one byte a pixel
inline constexpr int bitmap_bgr = 2;  // three
inline constexpr int bitmap_bgrx = 3; // four, the last unused
inline constexpr int fill_none = 0;
// The nonzero winding rule: overlapping parts drawn in the same direction stay filled.
inline constexpr int fill_winding = 2;
// Writes the whole document anew instead of appending changes to the original bytes.
inline constexpr unsigned long save_no_incremental = 2;

// Holds nothing but function pointers, because the loader fills it as a plain array of slots, the
// n-th name of api_symbols going to the n-th member. A new member needs its name at the same
// position in that list; a shifted order would call one function through another's signature.
struct Api {
    void (*InitLibrary)();
    void (*DestroyLibrary)();
    unsigned long (*GetLastError)();
    // PDFium reads from data for as long as the document is open, so the buffer must outlive it.
    Document (*LoadMemDocument64)(const void* data, std::size_t size, const char* password);
    Document (*CreateNewDocument)();
    void (*CloseDocument)(Document);
    int (*GetPageCount)(Document);
    Bool (*GetPageSizeByIndex)(Document, int index, double* width, double* height);
    Page (*LoadPage)(Document, int index);
    void (*ClosePage)(Page);
    float (*GetPageWidthF)(Page);
    float (*GetPageHeightF)(Page);
    int (*GetRotation)(Page);
    // Counts clockwise quarter turns from 0 to 3, not degrees: 270 degrees is 3.
    void (*SetRotation)(Page, int rotation);
    void (*DeletePage)(Document, int index);
    Page (*NewPage)(Document, int index, double width, double height);
    // The range is text with 1-based page numbers, such as "1,3,5-7", while index is the
    // zero-based insert position. ImportPagesByIndex takes zero-based numbers for both.
    Bool (*ImportPages)(Document dest, Document src, const char* range, int index);
    Bool (*ImportPagesByIndex)(Document dest, Document src, const int* indices, unsigned long length, int index);
    Bool (*SaveAsCopy)(Document, FileWrite*, unsigned long flags);

    Bitmap (*BitmapCreate)(int width, int height, int alpha);
    // The colour is packed as 0xAARRGGBB, whatever the byte order of the pixels in memory.
    Bool (*BitmapFillRect)(Bitmap, int left, int top, int width, int height, unsigned long color);
    void* (*BitmapGetBuffer)(Bitmap);
    int (*BitmapGetStride)(Bitmap);
    void (*BitmapDestroy)(Bitmap);
    void (*RenderPageBitmap)(Bitmap, Page, int x, int y, int width, int height, int rotate, int flags);

    TextPage (*TextLoadPage)(Page);
    void (*TextClosePage)(TextPage);
    int (*TextCountChars)(TextPage);
    // The buffer needs room for a terminator: 10 characters take 11 units, and the returned count
    // includes it.
    int (*TextGetText)(TextPage, int start, int count, unsigned short* result);
    Search (*TextFindStart)(TextPage, WideString query, unsigned long flags, int start);
    Bool (*TextFindNext)(Search);
    int (*TextGetSchResultIndex)(Search);
    int (*TextGetSchCount)(Search);
    void (*TextFindClose)(Search);
    // Must run before TextGetRect, whose index refers to the rectangles gathered by the latest
    // count.
    int (*TextCountRects)(TextPage, int start, int count);
    Bool (*TextGetRect)(TextPage, int index, double* left, double* top, double* right, double* bottom);

    Font (*TextLoadFont)(Document, const std::uint8_t* data, std::uint32_t size, int font_type, Bool cid);
    void (*FontClose)(Font);
    PageObject (*CreateTextObj)(Document, Font, float size);
    Bool (*TextSetText)(PageObject, WideString text);
    PageObject (*NewImageObj)(Document);
    Bool (*ImageSetBitmap)(Page* pages, int count, PageObject, Bitmap);
    Bool (*ImageLoadJpegFileInline)(Page* pages, int count, PageObject, FileAccess*);
    PageObject (*CreateNewPath)(float x, float y);
    Bool (*PathMoveTo)(PageObject, float x, float y);
    Bool (*PathLineTo)(PageObject, float x, float y);
    Bool (*PathClose)(PageObject);
    Bool (*PathSetDrawMode)(PageObject, int fill_mode, Bool stroke);
    // Only for objects not inserted into a page; after InsertObject the page destroys them.
    void (*PageObjDestroy)(PageObject);
    void (*PageObjTransform)(PageObject, double a, double b, double c, double d, double e, double f);
    Bool (*PageObjSetFillColor)(PageObject, unsigned r, unsigned g, unsigned b, unsigned a);
    Bool (*PageObjSetStrokeColor)(PageObject, unsigned r, unsigned g, unsigned b, unsigned a);
    Bool (*PageObjSetStrokeWidth)(PageObject, float width);
    // Gives bottom before top, unlike RectF and TextGetRect, so arguments are easily swapped.
    Bool (*PageObjGetBounds)(PageObject, float* left, float* bottom, float* right, float* top);
    void (*InsertObject)(Page, PageObject);
    // Needed after adding or changing page objects and before saving, or the changes stay out of
    // the file.
    Bool (*GenerateContent)(Page);
    Annotation (*CreateAnnot)(Page, int subtype);
    // Releases the handle only; the annotation itself stays on the page.
    void (*CloseAnnot)(Annotation);
    Bool (*AnnotSetRect)(Annotation, const RectF*);
    Bool (*AnnotSetURI)(Annotation, const char* uri);

    // What a page holds, to hand out a scanned page's picture as it is.
    int (*CountObjects)(Page);
    PageObject (*GetObject)(Page, int index); // owned by the page
    int (*PageObjGetType)(PageObject);
    Bool (*PageObjGetMatrix)(PageObject, MatrixF*);
    Bool (*PageObjHasTransparency)(PageObject);
    int (*PageObjCountMarks)(PageObject);
    ClipPath (*PageObjGetClipPath)(PageObject);
    int (*ClipPathCountPaths)(ClipPath);
    Bool (*GetPageBoundingBox)(Page, RectF*);
    int (*GetAnnotCount)(Page);
    Bool (*ImageGetPixelSize)(PageObject, unsigned* width, unsigned* height);
    // Returns the full length even when buffer is null, so one call can size the buffer and a
    // second fill it.
    unsigned long (*ImageGetDataRaw)(PageObject, void* buffer, unsigned long length);
    // The caller owns the returned bitmap and must pass it to BitmapDestroy.
    Bitmap (*ImageGetBitmap)(PageObject);
    int (*BitmapGetFormat)(Bitmap);
    int (*BitmapGetWidth)(Bitmap);
    int (*BitmapGetHeight)(Bitmap);
};

// dlsym names, in the order of Api's members.
inline constexpr const char* api_symbols[] = {
    "FPDF_InitLibrary", "FPDF_DestroyLibrary", "FPDF_GetLastError", "FPDF_LoadMemDocument64",
    "FPDF_CreateNewDocument", "FPDF_CloseDocument", "FPDF_GetPageCount", "FPDF_GetPageSizeByIndex",
    "FPDF_LoadPage", "FPDF_ClosePage", "FPDF_GetPageWidthF", "FPDF_GetPageHeightF", "FPDFPage_GetRotation",
    "FPDFPage_SetRotation", "FPDFPage_Delete", "FPDFPage_New", "FPDF_ImportPages", "FPDF_ImportPagesByIndex",
    "FPDF_SaveAsCopy",
    "FPDFBitmap_Create", "FPDFBitmap_FillRect", "FPDFBitmap_GetBuffer", "FPDFBitmap_GetStride",
    "FPDFBitmap_Destroy", "FPDF_RenderPageBitmap",
    "FPDFText_LoadPage", "FPDFText_ClosePage", "FPDFText_CountChars", "FPDFText_GetText", "FPDFText_FindStart",
    "FPDFText_FindNext", "FPDFText_GetSchResultIndex", "FPDFText_GetSchCount", "FPDFText_FindClose",
    "FPDFText_CountRects", "FPDFText_GetRect",
    "FPDFText_LoadFont", "FPDFFont_Close", "FPDFPageObj_CreateTextObj", "FPDFText_SetText",
    "FPDFPageObj_NewImageObj", "FPDFImageObj_SetBitmap", "FPDFImageObj_LoadJpegFileInline",
    "FPDFPageObj_CreateNewPath", "FPDFPath_MoveTo", "FPDFPath_LineTo", "FPDFPath_Close", "FPDFPath_SetDrawMode",
    "FPDFPageObj_Destroy", "FPDFPageObj_Transform", "FPDFPageObj_SetFillColor", "FPDFPageObj_SetStrokeColor",
    "FPDFPageObj_SetStrokeWidth", "FPDFPageObj_GetBounds", "FPDFPage_InsertObject", "FPDFPage_GenerateContent",
    "FPDFPage_CreateAnnot", "FPDFPage_CloseAnnot", "FPDFAnnot_SetRect", "FPDFAnnot_SetURI",
    "FPDFPage_CountObjects", "FPDFPage_GetObject", "FPDFPageObj_GetType", "FPDFPageObj_GetMatrix",
    "FPDFPageObj_HasTransparency", "FPDFPageObj_CountMarks", "FPDFPageObj_GetClipPath", "FPDFClipPath_CountPaths",
    "FPDF_GetPageBoundingBox", "FPDFPage_GetAnnotCount", "FPDFImageObj_GetImagePixelSize",
    "FPDFImageObj_GetImageDataRaw", "FPDFImageObj_GetBitmap",
    "FPDFBitmap_GetFormat", "FPDFBitmap_GetWidth", "FPDFBitmap_GetHeight",
};

// Adding a member without a name, or a name without a member, stops the build. Only the totals are
// compared, so the matching order has to be kept by hand.
static_assert(sizeof(api_symbols) / sizeof(api_symbols[0]) * sizeof(void (*)()) == sizeof(Api),
              "every Api member has its symbol");

} // namespace core::pdf::pdfium
