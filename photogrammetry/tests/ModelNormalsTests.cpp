// The normals of the exported models, read back from each file's own text: every face corner
// carries the face's unit normal, which points to the side from which the corners run
// counter-clockwise and away from the model's centre.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "photogrammetry/ModelAsset.hpp"
#include "photogrammetry/PlaceholderModel.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using Vec3 = std::array<double, 3>;

struct Face {
    std::vector<Vec3> corners;
    std::vector<Vec3> normals;  // one per corner, as the file gives them
};

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Vec3& a) {
    return std::sqrt(Dot(a, a));
}

std::string Text(const Vec3& v) {
    std::ostringstream out;
    out << "(" << v[0] << " " << v[1] << " " << v[2] << ")";
    return out.str();
}

// --- Wavefront OBJ: "v", "vn" and "f v/vt/vn ..." lines.
std::vector<Face> ReadObjFaces(const fs::path& file) {
    std::istringstream in(Lumiq::Testing::ReadText(file));
    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<Face> faces;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vn") {
            Vec3 v{};
            words >> v[0] >> v[1] >> v[2];
            (kind == "v" ? points : normals).push_back(v);
        } else if (kind == "f") {
            Face face;
            for (std::string corner; words >> corner;) {
                size_t firstSlash = corner.find('/');
                size_t lastSlash = corner.rfind('/');
                face.corners.push_back(points.at(std::stoul(corner.substr(0, firstSlash)) - 1));
                if (firstSlash != std::string::npos && lastSlash + 1 < corner.size()) {
                    face.normals.push_back(normals.at(std::stoul(corner.substr(lastSlash + 1)) - 1));
                }
            }
            faces.push_back(face);
        }
    }
    return faces;
}

// --- ASCII STL: "facet normal x y z", three "vertex x y z", "endfacet".
std::vector<Face> ReadStlFaces(const fs::path& file) {
    std::istringstream in(Lumiq::Testing::ReadText(file));
    std::vector<Face> faces;
    Vec3 normal{};
    for (std::string word; in >> word;) {
        if (word == "facet") {
            in >> word >> normal[0] >> normal[1] >> normal[2];
            faces.emplace_back();
        } else if (word == "vertex") {
            Vec3 v{};
            in >> v[0] >> v[1] >> v[2];
            faces.back().corners.push_back(v);
            faces.back().normals.push_back(normal);
        }
    }
    return faces;
}

// --- USDZ: a stored (uncompressed) zip whose first entry is the text layer.
std::string FirstStoredEntry(const std::string& zip) {
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(zip.at(at))) |
               static_cast<size_t>(static_cast<uint8_t>(zip.at(at + 1))) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(u16(8), 0u) << "the entry is compressed";
    return zip.substr(30 + u16(26) + u16(28), u32(18));
}

// The numbers of the array value that follows `declaration` ("point3f[] points = ["), and the text
// after its closing bracket.
std::vector<double> ArrayNumbers(const std::string& text, const std::string& declaration,
                                 std::string* after) {
    size_t begin = text.find(declaration);
    if (begin == std::string::npos) {
        return {};
    }
    begin += declaration.size();
    size_t end = text.find(']', begin);
    std::string body = text.substr(begin, end - begin);
    for (char& c : body) {
        c = (c == '(' || c == ')' || c == ',') ? ' ' : c;
    }
    std::istringstream numbers(body);
    std::vector<double> values;
    for (double value; numbers >> value;) {
        values.push_back(value);
    }
    if (after != nullptr) {
        *after = text.substr(end + 1);
    }
    return values;
}

std::vector<Vec3> Triples(const std::vector<double>& numbers) {
    std::vector<Vec3> triples;
    for (size_t i = 0; i + 2 < numbers.size(); i += 3) {
        triples.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    }
    return triples;
}

// One mesh of "point3f[] points", "int[] faceVertexCounts", "int[] faceVertexIndices" and
// "normal3f[] normals" with interpolation "uniform" (one normal per face).
std::vector<Face> ReadUsdzFaces(const fs::path& file) {
    std::string layer = FirstStoredEntry(Lumiq::Testing::ReadText(file));
    EXPECT_EQ(layer.substr(0, 9), "#usda 1.0");
    std::vector<Vec3> points = Triples(ArrayNumbers(layer, "point3f[] points = [", nullptr));
    std::vector<double> counts = ArrayNumbers(layer, "int[] faceVertexCounts = [", nullptr);
    std::vector<double> indices = ArrayNumbers(layer, "int[] faceVertexIndices = [", nullptr);
    std::string metadata;
    std::vector<Vec3> normals = Triples(ArrayNumbers(layer, "normal3f[] normals = [", &metadata));
    bool uniform =
        metadata.substr(0, metadata.find(')')).find("interpolation = \"uniform\"") != std::string::npos;
    EXPECT_TRUE(normals.empty() || uniform) << "normals are not one per face";
    std::vector<Face> faces;
    size_t corner = 0;
    for (size_t f = 0; f < counts.size(); ++f) {
        Face face;
        for (int k = 0; k < static_cast<int>(counts[f]); ++k) {
            face.corners.push_back(points.at(static_cast<size_t>(indices.at(corner++))));
            if (f < normals.size()) {
                face.normals.push_back(normals[f]);
            }
        }
        faces.push_back(face);
    }
    return faces;
}

// Every corner's normal is the face's unit normal by its winding, and that normal points away
// from `centre`.
void ExpectNormalsFollowTheWinding(const std::vector<Face>& faces, const Vec3& centre, size_t expectedFaces) {
    ASSERT_EQ(faces.size(), expectedFaces);
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        ASSERT_GE(face.corners.size(), 3u) << "face " << f;
        ASSERT_EQ(face.normals.size(), face.corners.size())
            << "face " << f << " has no normal for every corner";
        Vec3 winding =
            Cross(Minus(face.corners[1], face.corners[0]), Minus(face.corners[2], face.corners[0]));
        double length = Length(winding);
        ASSERT_GT(length, 0.0) << "face " << f;
        winding = {winding[0] / length, winding[1] / length, winding[2] / length};
        Vec3 middle{};
        for (const Vec3& c : face.corners) {
            for (int i = 0; i < 3; ++i) {
                middle[i] += c[i] / static_cast<double>(face.corners.size());
            }
        }
        EXPECT_GT(Dot(winding, Minus(middle, centre)), 0.0) << "face " << f << " is wound inward";
        for (const Vec3& normal : face.normals) {
            EXPECT_NEAR(Length(normal), 1.0, 1e-5) << "face " << f << " normal " << Text(normal);
            EXPECT_NEAR(Dot(normal, winding), 1.0, 1e-5)
                << "face " << f << " normal " << Text(normal) << ", winding gives " << Text(winding);
        }
    }
}

struct FormatCase {
    const char* name;
    const char* extension;
    std::function<std::vector<Face>(const fs::path&)> read;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

std::string FormatCaseName(const ::testing::TestParamInfo<FormatCase>& info) {
    return info.param.name;
}

class ModelNormalsTest : public ::testing::TestWithParam<FormatCase> {
  protected:
    Lumiq::Testing::TempDirectory temp_;
};

// The road of a run: the engine writes the USDZ model, the export reads it back and writes the copy.
TEST_P(ModelNormalsTest, EveryFaceOfThePlaceholderCarriesItsOutwardNormal) {
    fs::path model = temp_.Path() / "scan.usdz";
    PlaceholderAsset().Export(model);
    fs::path file = model;
    if (std::string(GetParam().extension) != "usdz") {
        file = temp_.Path() / (std::string("scan.") + GetParam().extension);
        ModelAsset::Load(model).Export(file);
    }
    ExpectNormalsFollowTheWinding(GetParam().read(file), {0, 0, 0}, 12);
}

INSTANTIATE_TEST_SUITE_P(EachFormat, ModelNormalsTest,
                         ::testing::Values(FormatCase{"Usdz", "usdz", ReadUsdzFaces},
                                           FormatCase{"Obj", "obj", ReadObjFaces},
                                           FormatCase{"Stl", "stl", ReadStlFaces}),
                         FormatCaseName);

// A model without normals whose faces share points (a square pyramid: one quad, four triangles):
// each copy's face takes the normal its winding gives, not an average over the shared points.
class DerivedNormalsTest : public ModelNormalsTest {};

TEST_P(DerivedNormalsTest, AModelWithoutNormalsGetsEachFacesNormalFromItsWinding) {
    fs::path model = temp_.Path() / "pyramid.usda";
    std::ofstream(model)
        << "#usda 1.0\n"
           "def Xform \"Root\"\n{\n    def Mesh \"Pyramid\"\n    {\n"
           "        int[] faceVertexCounts = [4, 3, 3, 3, 3]\n"
           "        int[] faceVertexIndices = [0, 1, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0]\n"
           "        point3f[] points = [(-1, 0, -1), (1, 0, -1), (1, 0, 1), (-1, 0, 1), (0, 2, 0)]\n"
           "    }\n}\n";
    fs::path file = temp_.Path() / (std::string("pyramid.") + GetParam().extension);
    ModelAsset::Load(model).Export(file);
    ExpectNormalsFollowTheWinding(GetParam().read(file), {0, 0.5, 0}, 6);
}

INSTANTIATE_TEST_SUITE_P(EachCopyFormat, DerivedNormalsTest,
                         ::testing::Values(FormatCase{"Obj", "obj", ReadObjFaces},
                                           FormatCase{"Stl", "stl", ReadStlFaces}),
                         FormatCaseName);

}  // namespace
}  // namespace Meshfold
