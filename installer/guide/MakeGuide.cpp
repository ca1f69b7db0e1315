// Writes a quick-start guide as a small PDF: A4 pages of text in the standard
// Helvetica faces (which every PDF reader has, so nothing is embedded), wrapped to
// the page from a plain text source of ours.
//
//     varnix_make_guide SOURCE.txt OUTPUT.pdf
//
// Source lines: "# " a heading, "- " a bullet item, an empty line ends a paragraph,
// "---" starts a new page; every other line continues the paragraph. The first line
// is the document title. Plain ASCII text only.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Helvetica's advance widths (1/1000 em) for the characters 32 to 126.
constexpr int helveticaWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584
};

// Estimates the printed width in points from the 1/1000 em table. "Hi" at size 10 is 722 + 222 =
// 944 units, so 9.44 points, or about 10.1 in bold. A byte outside 32 to 126 counts as 556, which
// also keeps the table index in range.
double textWidth (const std::string& text, double size, bool bold)
{
    double units = 0;
    for (unsigned char c : text)
        units += (c >= 32 && c <= 126) ? helveticaWidths[c - 32] : 556;
    // The bold face runs a little wider; enough for wrapping.
    return units * size / 1000.0 * (bold ? 1.07 : 1.0);
}

// Makes text fit for a PDF string, which parentheses delimit and in which a backslash starts an
// escape. Each byte from 128 up becomes its own "?", so a two-byte UTF-8 character prints as two.
std::string escaped (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += (static_cast<unsigned char> (c) < 128) ? c : '?';
    }
    return out;
}

struct Line
{
    std::string text;
    double size;
    bool bold;
    // Counted from the left margin, not from the page edge.
    double indent;
    // Dropped when the line opens a new page, see place().
    double spaceBefore;
};

// In points, with y growing upwards from the page's lower edge. Text lines are 595 - 2 * 64 = 467
// wide and stop at `bottom`; the footer at y = 40 lies below that.
constexpr double pageWidth = 595.0, pageHeight = 842.0, margin = 64.0, bottom = 72.0;

// Fills lines greedily, word by word. Runs of spaces and tabs collapse to one space, and text
// without words gives no lines.
std::vector<std::string> wrap (const std::string& text, double width, double size, bool bold)
{
    std::vector<std::string> lines;
    std::istringstream words (text);
    std::string word, line;

    while (words >> word)
    {
        const auto candidate = line.empty() ? word : line + " " + word;
        // A word too wide by itself still gets a line of its own and runs over: it is neither
        // split nor preceded by an empty line.
        if (!line.empty() && textWidth (candidate, size, bold) > width)
        {
            lines.push_back (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }

    if (!line.empty())
        lines.push_back (line);
    return lines;
}

struct Page
{
    std::string content;
};

class Writer
{
public:
    explicit Writer (std::string titleText) : title (std::move (titleText)) { newPage(); }

    void heading (const std::string& text, double size, double before)
    {
        for (auto& line : wrap (text, pageWidth - 2 * margin, size, true))
        {
            place ({ line, size, true, 0, before });
            // Only the first line keeps the full distance; wrapped ones follow closely.
            before = 2;
        }
    }

    void paragraph (const std::string& text, bool bullet)
    {
        const double size = 10.5, indent = bullet ? 14 : 0;
        bool first = true;
        for (auto& line : wrap (text, pageWidth - 2 * margin - indent, size, false))
        {
            if (bullet && first)
                place ({ "-", size, false, 2, 5 }, true);
            place ({ line, size, false, indent, first ? (bullet ? 0.0 : 7.0) : 0.0 });
            first = false;
        }
    }

    void newPage()
    {
        pages.emplace_back();
        y = pageHeight - margin;
    }

    // Builds the whole PDF in memory. Call it once, after the last text: it appends the footers to
    // the pages themselves.
    std::string finish()
    {
        // Page numbers go in once the count is known.
        for (size_t i = 0; i < pages.size(); ++i)
        {
            const auto footer = title + "  -  page " + std::to_string (i + 1) + " of " + std::to_string (pages.size());
            pages[i].content += text (footer, 8.5, false, margin, 40);
        }

        // An object's number is its position here plus one, and the references are written as
        // fixed numbers, so the order matters: 1 catalog, 2 page tree, 3 and 4 fonts, 5 document
        // information. Page i is then 6 + 2i and its content 7 + 2i: two pages give 6, 7 and 8, 9.
        std::vector<std::string> objects;
        objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");

        std::string kids;
        for (size_t i = 0; i < pages.size(); ++i)
            kids += std::to_string (6 + 2 * i) + " 0 R ";
        objects.push_back ("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pages.size()) + " >>");
        objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
        objects.push_back ("<< /Title (" + escaped (title) + ") /Author (Morvelquintas) /Producer (varnix_make_guide) >>");

        for (size_t i = 0; i < pages.size(); ++i)
        {
            objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                               + std::to_string (7 + 2 * i) + " 0 R >>");
            const auto& stream = pages[i].content;
            // The content ends with the newline text() writes, so the length includes it and
            // "endstream" starts its own line.
            objects.push_back ("<< /Length " + std::to_string (stream.size()) + " >>\nstream\n" + stream + "endstream");
        }

        // The comment line with bytes above 127 tells transfer tools that the file is binary.
        // These two lines take 15 bytes, so object 1 starts at offset 15.
        std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            offsets.push_back (pdf.size());
            pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }

        const auto xref = pdf.size();
        // Entry 0 is the head of the free list, hence one entry more than there are objects: a
        // single page makes 7 objects and a table of 8.
        pdf += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
        for (auto offset : offsets)
        {
            char entry[32];
            // A table entry must be exactly 20 bytes, as readers seek by that size; the space
            // before the newline is part of it.
            std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
            pdf += entry;
        }
        pdf += "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\nstartxref\n"
               + std::to_string (xref) + "\n%%EOF\n";
        return pdf;
    }

private:
    // Fixed notation, since PDF numbers allow no exponent.
    static std::string number (double value)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.2f", value);
        return buffer;
    }

    static std::string text (const std::string& line, double size, bool bold, double x, double y)
    {
        return "BT /" + std::string (bold ? "F2 " : "F1 ") + number (size) + " Tf " + number (x) + " " + number (y)
               + " Td (" + escaped (line) + ") Tj ET\n";
    }

    // Writes one line below y and moves y past it, unless `keepLine` lets the next call share the
    // line. A line that would reach below `bottom` goes to a new page. The baseline lies one font
    // size under y: the title at size 22 starts from 778, is written at 756 and leaves y at 748.3.
    void place (const Line& line, bool keepLine = false)
    {
        const double advance = line.spaceBefore + line.size * 1.35;
        if (y - advance < bottom)
            newPage();
        else
            y -= line.spaceBefore;

        pages.back().content += text (line.text, line.size, line.bold, margin + line.indent, y - line.size);
        if (!keepLine)
            y -= line.size * 1.35;
    }

    std::string title;
    std::vector<Page> pages;
    double y = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: varnix_make_guide SOURCE.txt OUTPUT.pdf\n";
        return 2;
    }

    std::ifstream source (argv[1]);
    if (!source)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    std::vector<std::string> lines;
    for (std::string line; std::getline (source, line);)
    {
        // Windows line ends leave a carriage return here, with which an empty line or "---" would
        // not be recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back (line);
    }

    if (lines.empty())
    {
        std::cerr << "empty source " << argv[1] << "\n";
        return 1;
    }

    Writer writer (lines.front());
    writer.heading (lines.front(), 22, 0);

    std::string paragraph;
    bool bullet = false;
    // Ends the open paragraph or bullet item. With nothing collected it writes nothing, so
    // repeated empty lines add no space.
    const auto flush = [&]
    {
        if (!paragraph.empty())
            writer.paragraph (paragraph, bullet);
        paragraph.clear();
        bullet = false;
    };

    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        if (line.empty())
            flush();
        else if (line == "---")
        {
            flush();
            writer.newPage();
        }
        else if (line.rfind ("# ", 0) == 0)
        {
            flush();
            writer.heading (line.substr (2), 14, 16);
        }
        else if (line.rfind ("- ", 0) == 0)
        {
            flush();
            paragraph = line.substr (2);
            bullet = true;
        }
        else
            paragraph += (paragraph.empty() ? "" : " ") + line;
    }
    // The last paragraph needs no empty line after it.
    flush();

    // Binary, because the offsets and stream lengths count a newline as one byte; Windows text
    // mode would write two.
    std::ofstream out (argv[2], std::ios::binary);
    out << writer.finish();
    if (!out)
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
