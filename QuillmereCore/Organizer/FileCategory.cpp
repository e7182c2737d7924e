/*
 * Maps file categories to titles and symbols, and file extensions to categories. A small table,
 * searched row by row, answers the title and symbol questions in both directions, while two sets
 * of extensions are built on first use and then shared. The organizer's plan first rejects
 * extensions listed as in progress, then classifies by the extension map, and finally uses the
 * category's title as the folder name.
 */
#include "Organizer/FileCategory.h"

#include <utility>
#include <vector>

#include "Utilities/FileTypes.h"

namespace quillmere {

namespace {

// The views point at string literals, which live as long as the program, so they can be handed out
// freely.
struct Row {
    FileCategory category;
    std::string_view title;
    std::string_view symbol;
};

// The size is fixed at fifteen, as in allCases. A new category needs a row here and a larger size;
// without the row, row() would give it the title and symbol of Images.
constexpr std::array<Row, 15> rows{{
    {FileCategory::screenshots, "Screenshots", "camera.viewfinder"},
    {FileCategory::screenRecordings, "Screen Recordings", "record.circle"},
    {FileCategory::images, "Images", "photo"},
    {FileCategory::videos, "Videos", "film"},
    {FileCategory::audio, "Audio", "music.note"},
    {FileCategory::documents, "Documents", "doc.text"},
    {FileCategory::spreadsheets, "Spreadsheets", "tablecells"},
    {FileCategory::presentations, "Presentations", "rectangle.on.rectangle"},
    {FileCategory::books, "Books", "book.closed"},
    {FileCategory::archives, "Archives", "archivebox"},
    {FileCategory::installers, "Installers", "shippingbox"},
    {FileCategory::design, "Design", "paintpalette"},
    {FileCategory::code, "Code", "chevron.left.forwardslash.chevron.right"},
    {FileCategory::data, "Data", "cylinder.split.1x2"},
    {FileCategory::fonts, "Fonts", "textformat"},
}};

const Row& row(FileCategory category) {
    for (const auto& r : rows)
        if (r.category == category) return r;
    // Reached only for a value that has no row. Index 2 is Images, so the fallback depends on the
    // order of the table.
    return rows[2];
}

} // namespace

// Keys are lower case and the lookup is exact, so callers must lower-case an extension first, as
// classify does: "jpg" is found, "JPG" is not.
const std::unordered_map<std::string, FileCategory>& FileCategories::byExtension() {
    static const std::unordered_map<std::string, FileCategory> table = [] {
        const std::vector<std::pair<FileCategory, std::vector<std::string_view>>> extensions{
            {FileCategory::images, {"jpg", "jpeg", "png", "gif", "heic", "heif", "webp", "tif", "tiff", "bmp",
                                    "svg", "raw", "cr2", "cr3", "nef", "arw", "dng", "ico", "avif", "jfif"}},
            {FileCategory::videos,
             {"mp4", "mov", "m4v", "mkv", "avi", "wmv", "flv", "webm", "mpg", "mpeg", "3gp", "mts", "m2ts"}},
            {FileCategory::audio,
             {"mp3", "m4a", "wav", "aac", "flac", "aiff", "aif", "ogg", "opus", "wma", "caf", "mid", "midi"}},
            {FileCategory::documents, {"pdf", "doc", "docx", "dot", "dotx", "pages", "txt", "rtf", "rtfd", "md",
                                       "markdown", "odt", "tex", "log", "eml", "msg", "vcf", "ics"}},
            {FileCategory::spreadsheets, {"xls", "xlsx", "xlsm", "csv", "tsv", "numbers", "ods"}},
            {FileCategory::presentations, {"ppt", "pptx", "pps", "ppsx", "key", "odp"}},
            {FileCategory::books, {"epub", "mobi", "azw", "azw3", "djvu", "cbz", "cbr"}},
            {FileCategory::archives,
             {"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "tbz", "xz", "txz", "zst", "lz", "cab"}},
            // deb, rpm and appimage are in both lists; the map keeps one of each.
            {FileCategory::installers, FileTypes::withLinuxInstallers({"dmg", "pkg", "mpkg", "iso", "exe", "msi",
                                                                       "deb", "rpm", "apk", "appimage"})},
            {FileCategory::design, {"psd", "ai", "sketch", "fig", "xd", "indd", "afdesign", "afphoto", "eps",
                                    "blend", "obj", "fbx", "stl", "step", "dwg", "dxf"}},
            {FileCategory::code, {"swift", "py", "js", "jsx", "ts", "tsx", "html", "htm", "css", "scss", "java",
                                  "kt", "c", "h", "cpp", "hpp", "m", "mm", "go", "rs", "rb", "php", "sh", "zsh",
                                  "sql", "ipynb", "yml", "yaml", "toml", "xml", "plist"}},
            {FileCategory::data,
             {"json", "sqlite", "sqlite3", "db", "parquet", "jsonl", "ndjson", "har", "pcap"}},
            {FileCategory::fonts, {"ttf", "otf", "woff", "woff2", "ttc"}},
        };
        std::unordered_map<std::string, FileCategory> map;
        // emplace leaves an existing key alone, so an extension listed under two categories would
        // belong to the one that comes first above.
        for (const auto& [category, list] : extensions)
            for (auto extension : list) map.emplace(std::string(extension), category);
        return map;
    }();
    return table;
}

// The plan tests this set before it classifies a file, so a partial download is skipped as in
// progress and not as an unknown type. Entries are lower case, like the keys of the extension map.
const std::unordered_set<std::string>& FileCategories::inProgress() {
    static const std::unordered_set<std::string> set{"crdownload", "download", "part", "partial", "opdownload",
                                                     "tmp",        "temp",     "aria2", "!ut",   "filepart"};
    return set;
}

// The plan builds destination folders from this text, so after a changed title new files would go
// to a different folder than earlier ones.
std::string_view toString(FileCategory category) { return row(category).title; }

std::optional<FileCategory> fileCategoryFromString(std::string_view title) {
    // Compares the whole title exactly: "Images" is found, "images" is not.
    for (const auto& r : rows)
        if (r.title == title) return r.category;
    return std::nullopt;
}

// Uses the same row as the title, so the two can't drift apart.
std::string_view symbol(FileCategory category) { return row(category).symbol; }

} // namespace quillmere
