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

// Each fragment finds its source position exactly as the software inverse
// mapping does (16.16 fixed point from the bounding rectangle's top-left),
// samples the image there (the texture unit's linear filter inside the
// area, the nearest texel at its border or for pure translations, transparent
// black outside), applies the mask, and shapes colour and alpha so that the
// fixed-function blend set for the mode gives the layer mode's result.
const char* kFragmentShader = R"(#version 330 core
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
out vec4 fragColor;

float maskValue(vec4 m) { return uMaskMode == 2 ? m.a : m.r; }

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) - uOrigin;
    ivec2 pos = uStart + p.x * uStepX + p.y * uStepY;
    ivec2 ip = pos >> 16;
    vec4 s;
    float m = 1.0;
    bool hasMask = uMaskMode != 0;
    bool inside = !(any(lessThan(ip, uArea.xy)) || any(greaterThanEqual(ip, uArea.zw)));
    if (!inside) {
        s = vec4(0.0);
        hasMask = false;
    } else if (uBilinear != 0 && ip.x + 1 < uArea.z && ip.y + 1 < uArea.w) {
        vec2 f = vec2((pos >> 8) & 255) / 256.0;
        vec2 uv = (vec2(ip) + f + 0.5) / uTexSize;
        s = texture(uImage, uv);
        if (hasMask) m = maskValue(texture(uMask, uv));
    } else {
        s = texelFetch(uImage, ip, 0);
        if (hasMask) m = maskValue(texelFetch(uMask, ip, 0));
    }
    if (inside && uOpaque != 0) s.a = 1.0;
    if (hasMask) s.a = floor(s.a * 255.0 * (m * 255.0 + 1.0) / 256.0 + 0.001) / 255.0;

    if (uMode == 3) {
        if (ivec3(round(s.rgb * 255.0)) == uKey) discard;
        fragColor = vec4(s.rgb, uOpacity);
        return;
    }
    float a = uOpacity;
    if (uHasAlpha != 0) {
        if (s.a * 255.0 < 0.5) discard;
        a *= s.a;
    }
    if (uMode == 1) {
        fragColor = vec4(s.rgb, a);
    } else if (uMode == 2) {
        fragColor = vec4(mix(vec3(1.0), s.rgb, a), 1.0);
    } else if (uMode == 4) {
        fragColor = vec4(s.rgb * a, 1.0);
    } else if (uHasAlpha == 0 && uOpacity >= 1.0) {
        fragColor = s;  // plain opaque copy: blending is off and all four bytes are written
    } else {
        fragColor = vec4(s.rgb, a);
    }
}
)";

GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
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

bool CGlProgram::Build(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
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
    glGenVertexArrays(1, &vertexArray);
    uTarget = glGetUniformLocation(program, "uTarget");
    uRect = glGetUniformLocation(program, "uRect");
    uImage = glGetUniformLocation(program, "uImage");
    uMask = glGetUniformLocation(program, "uMask");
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
