#include "graphics/gl/gl_program.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace vantrel {

namespace {

// The quad covers uRect (left, top, right + 1, bottom + 1) in target pixels;
// pixel rows run top-down in every framebuffer of the back end.
const char* kVertexShader = R"(#version 330 core
uniform vec2 uTarget;
uniform vec4 uRect;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(uRect.xy, uRect.zw, corner);
    gl_Position = vec4(p / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The batched form: one instance per layer, its quad and drawing values in
// attributes laid out as CGlBatch::CQuad, handed to the fragment stage
// unchanged (flat).
const char* kBatchedVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aRect;
layout(location = 1) in ivec2 aOrigin;
layout(location = 2) in ivec2 aStart;
layout(location = 3) in ivec2 aStepX;
layout(location = 4) in ivec2 aStepY;
layout(location = 5) in ivec4 aArea;
layout(location = 6) in vec2 aTexSize;
layout(location = 7) in int aFlags;
layout(location = 8) in int aKey;
layout(location = 9) in float aOpacity;
uniform vec2 uTarget;
flat out ivec4 vPlace;
flat out ivec4 vSteps;
flat out ivec4 vArea;
flat out vec3 vSizeOpacity;
flat out int vFlags;
flat out ivec3 vKey;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(aRect.xy, aRect.zw, corner);
    gl_Position = vec4(p / uTarget * 2.0 - 1.0, 0.0, 1.0);
    vPlace = ivec4(aOrigin, aStart);
    vSteps = ivec4(aStepX, aStepY);
    vArea = aArea;
    vSizeOpacity = vec3(aTexSize, aOpacity);
    vFlags = aFlags;
    vKey = ivec3((aKey >> 16) & 255, (aKey >> 8) & 255, aKey & 255);
}
)";

// The single form's values come from uniforms.
const char* kSingleFragmentHead = R"(#version 330 core
uniform sampler2D uImage;
uniform sampler2D uMask;
uniform ivec2 uOrigin;
uniform ivec2 uStart;
uniform ivec2 uStepX;
uniform ivec2 uStepY;
uniform ivec4 uArea;
uniform vec2 uTexSize;
uniform int uBilinear;
uniform int uMaskMode;   // 0 none, 1 red channel (PIXEL_8), 2 alpha channel (PIXEL_32)
uniform int uMode;       // 0 normal, 1 add, 2 multiply, 3 transparent colour, 4 screen
uniform int uHasAlpha;
uniform int uOpaque;     // colour-only image: samples inside the area are opaque
uniform float uOpacity;  // o / 255
uniform ivec3 uKey;      // transparent colour as R, G, B bytes
#define qOrigin uOrigin
#define qStart uStart
#define qStepX uStepX
#define qStepY uStepY
#define qArea uArea
#define qTexSize uTexSize
#define qBilinear uBilinear
#define qMaskMode uMaskMode
#define qMode uMode
#define qHasAlpha uHasAlpha
#define qOpaque uOpaque
#define qOpacity uOpacity
#define qKey uKey
vec4 imageLinear(vec2 uv) { return texture(uImage, uv); }
vec4 imageTexel(ivec2 ip) { return texelFetch(uImage, ip, 0); }
vec4 maskLinear(vec2 uv) { return texture(uMask, uv); }
vec4 maskTexel(ivec2 ip) { return texelFetch(uMask, ip, 0); }
)";

// The batched form's values come from the instance; flag bits as
// CGlBatch::CQuad packs them. The image samplers follow (batchedSampling).
const char* kBatchedFragmentHead = R"(#version 330 core
uniform sampler2D uMask;
flat in ivec4 vPlace;
flat in ivec4 vSteps;
flat in ivec4 vArea;
flat in vec3 vSizeOpacity;
flat in int vFlags;
flat in ivec3 vKey;
#define qOrigin vPlace.xy
#define qStart vPlace.zw
#define qStepX vSteps.xy
#define qStepY vSteps.zw
#define qArea vArea
#define qTexSize vSizeOpacity.xy
#define qBilinear (vFlags & 1)
#define qMaskMode ((vFlags >> 1) & 3)
#define qMode ((vFlags >> 3) & 7)
#define qHasAlpha ((vFlags >> 6) & 1)
#define qOpaque ((vFlags >> 7) & 1)
#define qSlot ((vFlags >> 8) & 15)
#define qOpacity vSizeOpacity.z
#define qKey vKey
vec4 maskLinear(vec2 uv) { return textureLod(uMask, uv, 0.0); }
vec4 maskTexel(ivec2 ip) { return texelFetch(uMask, ip, 0); }
)";

// Each fragment finds its source position exactly as the software inverse
// mapping does (16.16 fixed point from the bounding rectangle's top-left),
// samples the image there (the texture unit's linear filter inside the
// area, the nearest texel at its border or for pure translations, transparent
// black outside), applies the mask, and shapes colour and alpha so that the
// fixed-function blend set for the mode gives the layer mode's result.
const char* kFragmentBody = R"(
out vec4 fragColor;

float maskValue(vec4 m) { return qMaskMode == 2 ? m.a : m.r; }

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) - qOrigin;
    ivec2 pos = qStart + p.x * qStepX + p.y * qStepY;
    ivec2 ip = pos >> 16;
    vec4 s;
    float m = 1.0;
    bool hasMask = qMaskMode != 0;
    bool inside = !(any(lessThan(ip, qArea.xy)) || any(greaterThanEqual(ip, qArea.zw)));
    if (!inside) {
        s = vec4(0.0);
        hasMask = false;
    } else if (qBilinear != 0 && ip.x + 1 < qArea.z && ip.y + 1 < qArea.w) {
        vec2 f = vec2((pos >> 8) & 255) / 256.0;
        vec2 uv = (vec2(ip) + f + 0.5) / qTexSize;
        s = imageLinear(uv);
        if (hasMask) m = maskValue(maskLinear(uv));
    } else {
        s = imageTexel(ip);
        if (hasMask) m = maskValue(maskTexel(ip));
    }
    if (inside && qOpaque != 0) s.a = 1.0;
    if (hasMask) s.a = floor(s.a * 255.0 * (m * 255.0 + 1.0) / 256.0 + 0.001) / 255.0;

    if (qMode == 3) {
        if (ivec3(round(s.rgb * 255.0)) == qKey) discard;
        fragColor = vec4(s.rgb, qOpacity);
        return;
    }
    float a = qOpacity;
    if (qHasAlpha != 0) {
        if (s.a * 255.0 < 0.5) discard;
        a *= s.a;
    }
    if (qMode == 1) {
        fragColor = vec4(s.rgb, a);
    } else if (qMode == 2) {
        fragColor = vec4(mix(vec3(1.0), s.rgb, a), 1.0);
    } else if (qMode == 4) {
        fragColor = vec4(s.rgb * a, 1.0);
    } else if (qHasAlpha == 0 && qOpacity >= 1.0) {
        fragColor = s;  // plain opaque copy: blending is off and all four bytes are written
    } else {
        fragColor = vec4(s.rgb, a);
    }
}
)";

// The batched form's image samplers: the image is on the unit its slot
// names. The level is given, since the sampling runs in branches that differ
// between fragments (the textures have one level, so it samples the same).
// One slot needs no choice: a software rasteriser runs every branch of a
// choice for every fragment, so a one-image run draws cheaper without it.
std::string batchedSampling(int slots) {
    std::string text = "uniform sampler2D uImages[" + std::to_string(slots) + "];\n";
    if (slots == 1) {
        return text +
               "vec4 imageLinear(vec2 uv) { return textureLod(uImages[0], uv, 0.0); }\n"
               "vec4 imageTexel(ivec2 ip) { return texelFetch(uImages[0], ip, 0); }\n";
    }
    std::string linear = "vec4 imageLinear(vec2 uv) {\n    switch (qSlot) {\n";
    std::string texel = "vec4 imageTexel(ivec2 ip) {\n    switch (qSlot) {\n";
    for (int i = 0; i < slots; ++i) {
        const std::string label =
            i + 1 < slots ? "        case " + std::to_string(i) + ": " : "        default: ";
        const std::string unit = "uImages[" + std::to_string(i) + "]";
        linear += label + "return textureLod(" + unit + ", uv, 0.0);\n";
        texel += label + "return texelFetch(" + unit + ", ip, 0);\n";
    }
    return text + linear + "    }\n}\n" + texel + "    }\n}\n";
}

GLuint compile(GLenum type, const std::string& head, const char* body, std::string& error) {
    GLuint shader = glCreateShader(type);
    const char* parts[2] = {head.c_str(), body ? body : ""};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
        error = std::string("shader compilation failed: ") + text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

CGlProgram::~CGlProgram() {
    if (program) glDeleteProgram(program);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
}

bool CGlProgram::Build(std::string& error, int batchedSlots) {
    const bool batched = batchedSlots > 0;
    GLuint vs =
        compile(GL_VERTEX_SHADER, batched ? kBatchedVertexShader : kVertexShader, nullptr, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER,
                        batched ? kBatchedFragmentHead + batchedSampling(batchedSlots)
                                : std::string(kSingleFragmentHead),
                        kFragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetProgramInfoLog(program, sizeof text - 1, nullptr, text);
        error = std::string("shader link failed: ") + text;
        return false;
    }
    uTarget = glGetUniformLocation(program, "uTarget");
    uMask = glGetUniformLocation(program, "uMask");
    if (batched) {
        glUseProgram(program);
        GLint units[kGlImageSlots];
        for (int i = 0; i < kGlImageSlots; ++i) units[i] = i;
        glUniform1iv(glGetUniformLocation(program, "uImages"), batchedSlots, units);
        glUniform1i(uMask, kGlMaskUnit);
        return true;
    }
    glGenVertexArrays(1, &vertexArray);
    uRect = glGetUniformLocation(program, "uRect");
    uImage = glGetUniformLocation(program, "uImage");
    uOrigin = glGetUniformLocation(program, "uOrigin");
    uStart = glGetUniformLocation(program, "uStart");
    uStepX = glGetUniformLocation(program, "uStepX");
    uStepY = glGetUniformLocation(program, "uStepY");
    uArea = glGetUniformLocation(program, "uArea");
    uTexSize = glGetUniformLocation(program, "uTexSize");
    uBilinear = glGetUniformLocation(program, "uBilinear");
    uMaskMode = glGetUniformLocation(program, "uMaskMode");
    uMode = glGetUniformLocation(program, "uMode");
    uHasAlpha = glGetUniformLocation(program, "uHasAlpha");
    uOpaque = glGetUniformLocation(program, "uOpaque");
    uOpacity = glGetUniformLocation(program, "uOpacity");
    uKey = glGetUniformLocation(program, "uKey");
    Use();
    glUniform1i(uImage, 0);
    glUniform1i(uMask, 1);
    return true;
}

void CGlProgram::Use() const {
    glUseProgram(program);
    glBindVertexArray(vertexArray);
}

}  // namespace vantrel
