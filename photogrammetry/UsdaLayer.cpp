#include "photogrammetry/UsdaLayer.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstddef>

namespace Meshfold {

namespace {

constexpr std::string_view kUniformInterpolation = "uniform";

std::string QuoteUsdString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// A valid USD prim name made from `name` (letters, digits and underscores, not starting with a digit).
std::string PrimName(std::string_view name) {
    std::string prim;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        prim += ok ? c : '_';
    }
    if (prim.empty() || (prim[0] >= '0' && prim[0] <= '9')) {
        prim.insert(prim.begin(), '_');
    }
    return prim;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else {
                break;
            }
        }
    }

    bool Consume(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c, std::string_view what) {
        if (!Consume(c)) {
            throw UsdaFormatError(fmt::format("malformed {} at byte {}", what, pos_));
        }
    }

    template <typename T>
    T Number(std::string_view what) {
        SkipSpace();
        T value{};
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc()) {
            throw UsdaFormatError(fmt::format("malformed number in {} at byte {}", what, pos_));
        }
        pos_ += static_cast<size_t>(next - begin);
        return value;
    }

    size_t pos_ = 0;
    std::string_view text_;
};

// Finds `name` followed by "=" inside [begin, end) and leaves the scanner after the "=".
bool FindAttribute(Scanner& scanner, size_t begin, size_t end, std::string_view name) {
    std::string_view block = scanner.text_.substr(begin, end - begin);
    size_t at = 0;
    while ((at = block.find(name, at)) != std::string_view::npos) {
        size_t after = at + name.size();
        bool startsWord = at == 0 || block[at - 1] == ' ' || block[at - 1] == '\t';
        size_t k = after;
        while (k < block.size() && (block[k] == ' ' || block[k] == '\t')) {
            ++k;
        }
        if (startsWord && k < block.size() && block[k] == '=') {
            scanner.pos_ = begin + k + 1;
            return true;
        }
        at = after;
    }
    return false;
}

std::vector<int> ReadIntArray(Scanner& scanner, std::string_view what) {
    std::vector<int> values;
    scanner.Expect('[', what);
    while (!scanner.Consume(']')) {
        values.push_back(scanner.Number<int>(what));
    }
    return values;
}

std::vector<std::array<float, 3>> ReadVectorArray(Scanner& scanner, std::string_view what) {
    std::vector<std::array<float, 3>> vectors;
    scanner.Expect('[', what);
    while (!scanner.Consume(']')) {
        scanner.Expect('(', what);
        std::array<float, 3> vector{};
        for (float& coordinate : vector) {
            coordinate = scanner.Number<float>(what);
        }
        scanner.Expect(')', what);
        vectors.push_back(vector);
    }
    return vectors;
}

std::string VectorArray(const std::vector<std::array<float, 3>>& vectors) {
    std::string text = "[";
    for (size_t i = 0; i < vectors.size(); ++i) {
        const auto& v = vectors[i];
        text += fmt::format("{}({}, {}, {})", i == 0 ? "" : ", ", v[0], v[1], v[2]);
    }
    return text + "]";
}

// The interpolation named in the metadata block "( interpolation = "..." )" that may follow an
// attribute's value at the scanner's position; "vertex", USD's default for normals, when none.
std::string ReadInterpolation(Scanner& scanner, size_t end) {
    scanner.SkipSpace();
    if (scanner.pos_ >= end || scanner.text_[scanner.pos_] != '(') {
        return "vertex";
    }
    size_t close = scanner.text_.find(')', scanner.pos_);
    if (close == std::string_view::npos || close > end) {
        throw UsdaFormatError(fmt::format("malformed metadata at byte {}", scanner.pos_));
    }
    constexpr std::string_view kKey = "interpolation";
    std::string_view block = scanner.text_.substr(scanner.pos_, close - scanner.pos_);
    size_t key = block.find(kKey);
    if (key == std::string_view::npos) {
        return "vertex";
    }
    size_t open = block.find('"', key + kKey.size());
    size_t quoteEnd = open == std::string_view::npos ? open : block.find('"', open + 1);
    if (quoteEnd == std::string_view::npos) {
        throw UsdaFormatError(fmt::format("malformed interpolation at byte {}", scanner.pos_ + key));
    }
    return std::string(block.substr(open + 1, quoteEnd - open - 1));
}

}  // namespace

std::string WriteUsdaLayer(const std::vector<MeshData>& meshes, std::string_view rootName,
                           std::string_view documentation) {
    std::string root = PrimName(rootName);
    std::string text = "#usda 1.0\n(\n";
    text += "    doc = " + QuoteUsdString(documentation) + "\n";
    text += "    defaultPrim = \"" + root + "\"\n    metersPerUnit = 1\n    upAxis = \"Y\"\n)\n\n";
    text += "def Xform \"" + root + "\"\n{\n";
    for (const MeshData& mesh : meshes) {
        text += "    def Mesh \"" + PrimName(mesh.name) + "\"\n    {\n";
        text +=
            fmt::format("        int[] faceVertexCounts = [{}]\n", fmt::join(mesh.faceVertexCounts, ", "));
        text +=
            fmt::format("        int[] faceVertexIndices = [{}]\n", fmt::join(mesh.faceVertexIndices, ", "));
        if (!mesh.faceNormals.empty()) {
            text += "        normal3f[] normals = " + VectorArray(mesh.faceNormals) + " (\n";
            text += fmt::format("            interpolation = \"{}\"\n        )\n", kUniformInterpolation);
        }
        text += "        point3f[] points = " + VectorArray(mesh.points) + "\n";
        text += "        uniform token subdivisionScheme = \"none\"\n    }\n";
    }
    text += "}\n";
    return text;
}

std::vector<MeshData> ReadUsdaLayer(std::string_view text) {
    if (text.substr(0, 9) != "#usda 1.0") {
        throw UsdaFormatError("not a USD text layer");
    }
    std::vector<MeshData> meshes;
    Scanner scanner(text);
    size_t at = 0;
    constexpr std::string_view kMeshDef = "def Mesh \"";
    while ((at = text.find(kMeshDef, at)) != std::string_view::npos) {
        size_t nameBegin = at + kMeshDef.size();
        size_t nameEnd = text.find('"', nameBegin);
        if (nameEnd == std::string_view::npos) {
            throw UsdaFormatError("unterminated mesh name");
        }
        size_t open = text.find('{', nameEnd);
        if (open == std::string_view::npos) {
            throw UsdaFormatError("mesh without a body");
        }
        int depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close) {
            if (text[close] == '{') {
                ++depth;
            } else if (text[close] == '}' && --depth == 0) {
                break;
            }
        }
        if (close >= text.size()) {
            throw UsdaFormatError("unterminated mesh body");
        }
        MeshData mesh;
        mesh.name = std::string(text.substr(nameBegin, nameEnd - nameBegin));
        if (!FindAttribute(scanner, open, close, "points")) {
            throw UsdaFormatError("mesh " + mesh.name + " has no points");
        }
        mesh.points = ReadVectorArray(scanner, "points");
        if (!FindAttribute(scanner, open, close, "faceVertexCounts")) {
            throw UsdaFormatError("mesh " + mesh.name + " has no faceVertexCounts");
        }
        mesh.faceVertexCounts = ReadIntArray(scanner, "faceVertexCounts");
        if (!FindAttribute(scanner, open, close, "faceVertexIndices")) {
            throw UsdaFormatError("mesh " + mesh.name + " has no faceVertexIndices");
        }
        mesh.faceVertexIndices = ReadIntArray(scanner, "faceVertexIndices");
        size_t corners = 0;
        for (int count : mesh.faceVertexCounts) {
            if (count < 3) {
                throw UsdaFormatError("mesh " + mesh.name + " has a face with fewer than 3 vertices");
            }
            corners += static_cast<size_t>(count);
        }
        if (corners != mesh.faceVertexIndices.size()) {
            throw UsdaFormatError("mesh " + mesh.name + ": faceVertexCounts and faceVertexIndices disagree");
        }
        for (int index : mesh.faceVertexIndices) {
            if (index < 0 || static_cast<size_t>(index) >= mesh.points.size()) {
                throw UsdaFormatError("mesh " + mesh.name + " has a vertex index out of range");
            }
        }
        // Normals other than one per face ("uniform") are left out; the export then derives each
        // face's normal from its corners.
        if (FindAttribute(scanner, open, close, "normals")) {
            std::vector<std::array<float, 3>> normals = ReadVectorArray(scanner, "normals");
            if (ReadInterpolation(scanner, close) == kUniformInterpolation) {
                if (normals.size() != mesh.faceVertexCounts.size()) {
                    throw UsdaFormatError("mesh " + mesh.name + ": normals and faceVertexCounts disagree");
                }
                mesh.faceNormals = std::move(normals);
            }
        }
        meshes.push_back(std::move(mesh));
        at = close;
    }
    return meshes;
}

}  // namespace Meshfold
