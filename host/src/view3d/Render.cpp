// A plain triangle rasteriser for photorendering: the scene from the model's
// bodies, the camera from the 3D projection, a z-buffer and Lambert shading.
#include "view3d/Render.h"

#include "Session.h"
#include "View3D.h"
#include "db/Store.h"
#include "model3d/ElementModels.h"
#include "model3d/RoadBodies.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace kvhost::view3d {

namespace {

using model3d::Pt3;

// Surface colour of a material the project does not have.
constexpr API_RGBColor kMissingMaterial = {0.7, 0.7, 0.7};
// Nothing nearer the camera than this (metres) is drawn in perspective: the
// projection divides by the distance.
constexpr double kNearDistance = 1e-3;
// A parallel view leaves this share of the picture free on each side of the scene.
constexpr double kParallelMargin = 0.05;
// A polygon's normal whose vertical part is below this share of its length is a wall's.
constexpr double kVerticalFace = 1e-9;
constexpr double kPi = 3.14159265358979323846;

Pt3 Sub(const Pt3& a, const Pt3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Pt3& a, const Pt3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Pt3 Cross(const Pt3& a, const Pt3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const Pt3& a) { return std::sqrt(Dot(a, a)); }
Pt3 Scaled(const Pt3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Pt3 Lerp(const Pt3& a, const Pt3& b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

struct Colours {
    std::set<API_AttributeIndex> missing;  // said once per render
    API_RGBColor Of(API_AttributeIndex material)
    {
        API_RGBColor c = kMissingMaterial;
        if (!db::MaterialColour(material, c) && missing.insert(material).second)
            Record("ACAPI_Automate_PhotoRender", "material " + std::to_string(material) +
                                                     " is not in the project: drawn in grey");
        return c;
    }
};

// What a solid operator leaves on the mesh: its body's triangles where they stand, each with
// the colour of the material that surface carries.
struct Skin {
    Pt3 p[3];
    double x0, y0, x1, y1;  // plan box
    API_RGBColor colour;
};

// A surface steeper than 1:2 is an operator's slope (a road's or plateau's embankment), a
// gentler one its level (the pavement, the plateau's top).
constexpr double kSlopeFace = 0.5;
// A mesh face lies on an operator's surface when its middle is this close to it, in metres.
constexpr double kOnSkin = 1e-4;

// The operators linked to the mesh: level surfaces in the part's "level_material", slopes in its
// "fill_material" (an addition) or "cut_material" (a subtraction); a part without them in the
// object's own material.
std::vector<Skin> SkinsOn(const API_Guid& mesh, Colours& colours)
{
    db::Project& p = db::GetProject();
    std::vector<Skin> out;
    for (const auto& [key, rec] : p.links.map) {
        if (key.target != mesh)
            continue;
        const db::ElemPtr op = p.elements.Read(key.op);
        std::vector<Pt3> tris;
        std::string why;
        if (!op || model3d::PlacedStandIn(key.op, tris, why) != NoError)
            continue;
        const StandInParams params = model3d::ParamsOf(op->Memo().params);
        const double own = double(op->elem.object().mat);
        const bool addition = rec.operation == APISolid_Add;
        const API_RGBColor level = colours.Of(API_AttributeIndex(params.Number("level_material", own)));
        const API_RGBColor slope =
            colours.Of(API_AttributeIndex(params.Number(addition ? "fill_material" : "cut_material", own)));
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            Skin k{{tris[i], tris[i + 1], tris[i + 2]}, 0, 0, 0, 0, level};
            k.x0 = std::min({k.p[0].x, k.p[1].x, k.p[2].x}), k.x1 = std::max({k.p[0].x, k.p[1].x, k.p[2].x});
            k.y0 = std::min({k.p[0].y, k.p[1].y, k.p[2].y}), k.y1 = std::max({k.p[0].y, k.p[1].y, k.p[2].y});
            const Pt3 n = Cross(Sub(k.p[1], k.p[0]), Sub(k.p[2], k.p[0]));
            if (std::hypot(n.x, n.y) > kSlopeFace * std::fabs(n.z))
                k.colour = slope;
            out.push_back(k);
        }
    }
    return out;
}

// The operator surface the point lies on, if any.
const Skin* SkinAt(const std::vector<Skin>& skins, const Pt3& c)
{
    for (const Skin& k : skins) {
        if (c.x < k.x0 - kOnSkin || c.x > k.x1 + kOnSkin || c.y < k.y0 - kOnSkin || c.y > k.y1 + kOnSkin)
            continue;
        const Pt3 &a = k.p[0], &b = k.p[1], &d = k.p[2];
        const double det = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
        if (det == 0)
            continue;  // a triangle seen edge-on from above covers nothing
        const double u = ((c.x - a.x) * (d.y - a.y) - (d.x - a.x) * (c.y - a.y)) / det;
        const double v = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / det;
        const double slack = 1e-9;
        if (u < -slack || v < -slack || u + v > 1 + slack)
            continue;
        if (std::fabs(a.z + u * (b.z - a.z) + v * (d.z - a.z) - c.z) <= kOnSkin)
            return &k;
    }
    return nullptr;
}

// A mesh body's polygons as triangle fans (they are convex: triangles, and walls
// between two vertical sides), each coloured by the way it faces; where an operator shaped
// the surface, in the colour of the operator's own surface there.
void AddMesh(const model3d::Body& body, const API_MeshType& mesh, const std::vector<Skin>& skins, Colours& colours,
             std::vector<SceneTriangle>& out)
{
    const API_RGBColor top = colours.Of(mesh.topMat), side = colours.Of(mesh.sideMat),
                       bottom = colours.Of(mesh.botMat);
    std::vector<Pt3> ring;
    for (const auto& [first, last] : body.polygons) {
        ring.clear();
        for (int i = first; i <= last && i >= 1 && std::size_t(i) <= body.pedges.size(); ++i) {
            const int e = body.pedges[std::size_t(i) - 1];
            const std::size_t edge = std::size_t(std::abs(e));
            if (edge < 1 || edge > body.edges.size())
                continue;
            const int v = e > 0 ? body.edges[edge - 1].first : body.edges[edge - 1].second;
            if (v >= 1 && std::size_t(v) <= body.vertices.size())
                ring.push_back(body.vertices[std::size_t(v) - 1]);
        }
        if (ring.size() < 3)
            continue;
        Pt3 n{};
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
            const Pt3 c = Cross(Sub(ring[k], ring[0]), Sub(ring[k + 1], ring[0]));
            n = {n.x + c.x, n.y + c.y, n.z + c.z};
        }
        const double len = Length(n);
        API_RGBColor colour = std::fabs(n.z) <= kVerticalFace * len ? side : n.z > 0 ? top : bottom;
        if (n.z > kVerticalFace * len && !skins.empty()) {
            Pt3 middle{};
            for (const Pt3& q : ring)
                middle = {middle.x + q.x, middle.y + q.y, middle.z + q.z};
            if (const Skin* k = SkinAt(skins, Scaled(middle, 1.0 / double(ring.size()))))
                colour = k->colour;
        }
        for (std::size_t k = 1; k + 1 < ring.size(); ++k)
            out.push_back({{ring[0], ring[k], ring[k + 1]}, colour});
    }
}

// The camera: an eye, the direction it looks in and the picture's right and up.
struct Camera {
    Pt3 eye, forward, right, up;
    bool perspective = true;
    double focal = 1.0;            // perspective: pixels at unit distance
    double scale = 1.0;            // parallel: pixels per metre
    double centreX = 0.0, centreY = 0.0;  // parallel: the scene's middle in the picture plane
};

bool Finite(const Pt3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool MakeCamera(const API_3DProjectionInfo& pr, const std::vector<SceneTriangle>& scene, UInt32 width,
                UInt32 height, Camera& cam, std::string& why)
{
    cam.eye = {pr.camX, pr.camY, pr.camZ};
    const Pt3 target{pr.tarX, pr.tarY, pr.tarZ};
    if (!Finite(cam.eye) || !Finite(target) || !std::isfinite(pr.azimuth) || !std::isfinite(pr.viewAngle)) {
        why = "the camera, the target, the azimuth or the view angle is not finite";
        return false;
    }
    cam.perspective = pr.isPersp;
    // The azimuth is the plan direction of the view: it stands in for the target
    // when the two coincide, and is the picture's up when looking straight down or up.
    const Pt3 plan{std::cos(pr.azimuth), std::sin(pr.azimuth), 0.0};
    const Pt3 look = Sub(target, cam.eye);
    const double lookLength = Length(look);
    cam.forward = lookLength > 0 ? Scaled(look, 1.0 / lookLength) : plan;
    Pt3 right = Cross(cam.forward, {0, 0, 1});
    if (Length(right) < 1e-9)
        right = Cross(cam.forward, plan);
    cam.right = Scaled(right, 1.0 / Length(right));
    cam.up = Cross(cam.right, cam.forward);
    if (cam.perspective) {
        if (!(pr.viewAngle > 0.0 && pr.viewAngle < kPi)) {
            why = "the view angle " + std::to_string(pr.viewAngle) + " must lie between 0 and pi";
            return false;
        }
        cam.focal = 0.5 * double(width) / std::tan(0.5 * pr.viewAngle);
        return true;
    }
    // A parallel view shows the whole scene.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const SceneTriangle& t : scene)
        for (const Pt3& p : t.p) {
            const Pt3 d = Sub(p, cam.eye);
            x0 = std::min(x0, Dot(d, cam.right)), x1 = std::max(x1, Dot(d, cam.right));
            y0 = std::min(y0, Dot(d, cam.up)), y1 = std::max(y1, Dot(d, cam.up));
        }
    if (scene.empty())
        x0 = x1 = y0 = y1 = 0.0;
    const double usable = 1.0 - 2.0 * kParallelMargin;
    const double sx = x1 > x0 ? usable * double(width) / (x1 - x0) : 1.0;
    const double sy = y1 > y0 ? usable * double(height) / (y1 - y0) : 1.0;
    cam.scale = std::min(sx, sy);
    cam.centreX = 0.5 * (x0 + x1);
    cam.centreY = 0.5 * (y0 + y1);
    return true;
}

// A vertex in the picture: pixel coordinates and a depth key that grows towards
// the camera and varies linearly across a projected triangle.
struct ScreenPt {
    double x, y, key;
};

class Rasteriser {
public:
    Rasteriser(const Camera& cam, UInt32 width, UInt32 height, pict::Raster& out)
        : cam_(cam), w_(width), h_(height), out_(out),
          depth_(std::size_t(width) * height, -std::numeric_limits<double>::infinity())
    {
    }

    void Draw(const Pt3 (&p)[3], const UInt8 (&rgb)[3])
    {
        if (!cam_.perspective) {
            ScreenPt s[3];
            for (int k = 0; k < 3; ++k)
                s[k] = Project(p[k]);
            Fill(s, rgb);
            return;
        }
        // Clipped at the near plane: what lies behind the eye cannot be divided by its distance.
        Pt3 poly[4];
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            const Pt3& a = p[k];
            const Pt3& b = p[(k + 1) % 3];
            const double da = Distance(a) - kNearDistance, db = Distance(b) - kNearDistance;
            if (da >= 0)
                poly[n++] = a;
            if ((da >= 0) != (db >= 0))
                poly[n++] = Lerp(a, b, da / (da - db));
        }
        for (int k = 1; k + 1 < n; ++k) {
            ScreenPt s[3] = {Project(poly[0]), Project(poly[k]), Project(poly[k + 1])};
            Fill(s, rgb);
        }
    }

private:
    double Distance(const Pt3& p) const { return Dot(Sub(p, cam_.eye), cam_.forward); }

    ScreenPt Project(const Pt3& p) const
    {
        const Pt3 d = Sub(p, cam_.eye);
        const double ahead = Dot(d, cam_.forward), across = Dot(d, cam_.right), above = Dot(d, cam_.up);
        if (cam_.perspective)
            return {0.5 * double(w_) + cam_.focal * across / ahead, 0.5 * double(h_) - cam_.focal * above / ahead,
                    1.0 / ahead};
        return {0.5 * double(w_) + cam_.scale * (across - cam_.centreX),
                0.5 * double(h_) - cam_.scale * (above - cam_.centreY), -ahead};
    }

    static double Edge(const ScreenPt& a, const ScreenPt& b, double x, double y)
    {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }

    // Every pixel whose centre lies in the triangle (or on its sides) and
    // nearer than what is drawn there.
    void Fill(const ScreenPt (&s)[3], const UInt8 (&rgb)[3])
    {
        const double area = Edge(s[0], s[1], s[2].x, s[2].y);
        if (!(std::fabs(area) > 0.0) || !std::isfinite(area))
            return;
        const double fx0 = std::min({s[0].x, s[1].x, s[2].x}), fx1 = std::max({s[0].x, s[1].x, s[2].x});
        const double fy0 = std::min({s[0].y, s[1].y, s[2].y}), fy1 = std::max({s[0].y, s[1].y, s[2].y});
        const double lastX = double(w_) - 1.0, lastY = double(h_) - 1.0;
        if (fx1 < -0.5 || fy1 < -0.5 || fx0 > lastX + 0.5 || fy0 > lastY + 0.5)
            return;
        const long x0 = long(std::clamp(std::floor(fx0 - 0.5), 0.0, lastX));
        const long x1 = long(std::clamp(std::ceil(fx1 - 0.5), 0.0, lastX));
        const long y0 = long(std::clamp(std::floor(fy0 - 0.5), 0.0, lastY));
        const long y1 = long(std::clamp(std::ceil(fy1 - 0.5), 0.0, lastY));
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x) {
                const double px = double(x) + 0.5, py = double(y) + 0.5;
                const double b0 = Edge(s[1], s[2], px, py) / area;
                const double b1 = Edge(s[2], s[0], px, py) / area;
                const double b2 = 1.0 - b0 - b1;
                if (b0 < 0 || b1 < 0 || b2 < 0)
                    continue;
                const double key = b0 * s[0].key + b1 * s[1].key + b2 * s[2].key;
                const std::size_t at = std::size_t(y) * w_ + std::size_t(x);
                if (!(key > depth_[at]))
                    continue;
                depth_[at] = key;
                for (int c = 0; c < 3; ++c)
                    out_.rgba[at * 4 + std::size_t(c)] = rgb[c];
            }
    }

    const Camera& cam_;
    UInt32 w_, h_;
    pict::Raster& out_;
    std::vector<double> depth_;
};

UInt8 Channel(double v) { return UInt8(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

std::vector<SceneTriangle> ShownScene(const std::vector<API_Guid>& shown)
{
    db::Project& p = db::GetProject();
    Colours colours;
    std::vector<SceneTriangle> scene;
    for (const API_Guid& g : shown) {
        const db::ElemPtr e = p.elements.Read(g);
        if (!e || !db::LayerVisible(e->elem.header.layer))
            continue;
        const API_ElemTypeID type = e->elem.header.typeID;
        if (type == API_MeshID) {
            model3d::ModelPtr model;
            // A mesh whose model cannot be computed (the journal says why) shows nothing.
            if (model3d::ModelOf(g, model) != NoError || model->Empty())
                continue;
            AddMesh(*model3d::BodyOf(g, model), e->elem.mesh(), SkinsOn(g, colours), colours, scene);
        } else if (type == API_ObjectID || type == API_LampID) {
            std::vector<Pt3> tris;
            std::string why;
            // Most objects have no body of their own here: they show nothing.
            if (model3d::PlacedStandIn(g, tris, why) != NoError)
                continue;
            const API_RGBColor colour = colours.Of(e->elem.object().mat);
            for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
                scene.push_back({{tris[i], tris[i + 1], tris[i + 2]}, colour});
        }
    }
    return scene;
}

bool RenderScene(const std::vector<SceneTriangle>& scene, const API_3DProjectionInfo& projection,
                 const API_RendEffects& effects, const API_RGBColor& background, UInt32 width, UInt32 height,
                 pict::Raster& out, std::string& why)
{
    Camera cam;
    if (!MakeCamera(projection, scene, width, height, cam, why))
        return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(std::size_t(width) * height * 4, 255);
    const UInt8 bkg[3] = {Channel(background.f_red), Channel(background.f_green), Channel(background.f_blue)};
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        std::copy(bkg, bkg + 3, &out.rgba[i * 4]);

    const Pt3 light{std::cos(kRenderLightElevation) * std::cos(kRenderLightAzimuth),
                    std::cos(kRenderLightElevation) * std::sin(kRenderLightAzimuth), std::sin(kRenderLightElevation)};
    const double intensity = std::isfinite(effects.lightIntensity) ? std::max(effects.lightIntensity, 0.0) : 1.0;
    Rasteriser raster(cam, width, height, out);
    for (const SceneTriangle& t : scene) {
        Pt3 n = Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0]));
        const double len = Length(n);
        if (!(len > 0.0) || !std::isfinite(len))
            continue;
        n = Scaled(n, 1.0 / len);
        // Lit on the side the camera sees.
        const Pt3 toEye = cam.perspective ? Sub(cam.eye, t.p[0]) : Scaled(cam.forward, -1.0);
        if (Dot(n, toEye) < 0)
            n = Scaled(n, -1.0);
        const double shade = kRenderAmbient + (1.0 - kRenderAmbient) * intensity * std::max(0.0, Dot(n, light));
        const UInt8 rgb[3] = {Channel(t.colour.f_red * shade), Channel(t.colour.f_green * shade),
                              Channel(t.colour.f_blue * shade)};
        raster.Draw(t.p, rgb);
    }
    return true;
}

}  // namespace kvhost::view3d
