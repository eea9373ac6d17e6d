// Runs lit draws through a GLSL 1.20 vertex program when an enabled light is not directional. A
// caller asks Needed, then brackets the draw with Begin and End. Begin builds the program on first
// use, keeps it for later draws and remembers a failed build. Ranges, light switches and the
// colour source arrive as uniforms, while matrices, light positions and materials come from
// OpenGL's built-in state, which must be set before the draw.
#define GL_GLEXT_PROTOTYPES 1
#include "Host/Graphics/GraphicsDevice_GLLighting.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>

namespace {

// Lighting in eye space as the fixed-function pipe does it without two-sided lighting or a local
// viewer; a light whose position has w = 1 is a point light, cut off beyond ks_Range. The fog
// coordinate is the eye-space depth, as the fixed-function pipe gives it.
const char* const kVertexText = R"(#version 120
uniform float ks_Range[8];
uniform float ks_On[8];
uniform bool ks_ColourMaterial;
void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  gl_Position = ftransform();
  vec3 n = gl_NormalMatrix * gl_Normal;
  vec4 diffuse = ks_ColourMaterial ? gl_Color : gl_FrontMaterial.diffuse;
  vec3 colour = gl_FrontLightModelProduct.sceneColor.rgb;
  for (int i = 0; i < 8; ++i) {
    if (ks_On[i] == 0.0) continue;
    vec4 p = gl_LightSource[i].position;
    vec3 l;
    float attenuation = 1.0;
    if (p.w == 0.0) {
      l = normalize(p.xyz);
    } else {
      vec3 towards = p.xyz / p.w - eye.xyz / eye.w;
      float d = length(towards);
      if (d > ks_Range[i]) continue;
      l = d > 0.0 ? towards / d : vec3(0.0, 0.0, 1.0);
      attenuation = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                           gl_LightSource[i].quadraticAttenuation * d * d);
    }
    float nl = max(dot(n, l), 0.0);
    vec3 lit = gl_FrontMaterial.ambient.rgb * gl_LightSource[i].ambient.rgb +
               nl * diffuse.rgb * gl_LightSource[i].diffuse.rgb;
    if (nl > 0.0) {
      float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
      float shine = gl_FrontMaterial.shininess;
      lit += (shine > 0.0 ? pow(nh, shine) : 1.0) * gl_FrontLightProduct[i].specular.rgb;
    }
    colour += attenuation * lit;
  }
  gl_FrontColor = vec4(colour, diffuse.a);
  gl_BackColor = gl_FrontColor;
  gl_FrontSecondaryColor = vec4(0.0);
  gl_BackSecondaryColor = vec4(0.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_MultiTexCoord1;
  gl_TexCoord[2] = gl_MultiTexCoord2;
  gl_TexCoord[3] = gl_MultiTexCoord3;
  gl_TexCoord[4] = gl_MultiTexCoord4;
  gl_TexCoord[5] = gl_MultiTexCoord5;
  gl_TexCoord[6] = gl_MultiTexCoord6;
  gl_TexCoord[7] = gl_MultiTexCoord7;
  gl_FogFragCoord = abs(eye.z / eye.w);
}
)";

}  // namespace

// The OpenGL context must still be current here. program_ is 0 when no build has succeeded, and
// then nothing is deleted.
GlRangedLighting::~GlRangedLighting() {
  if (program_) glDeleteProgram(program_);
}

// A disabled light does not count, whatever its type, and the first enabled one that is not
// directional settles the answer.
bool GlRangedLighting::Needed(const GfxFixedState& fixed) {
  for (uint32_t i = 0; i < kGfxLights; ++i)
    if (fixed.enabled[i] && fixed.lights[i].type != GfxLightType::Directional) return true;
  return false;
}

bool GlRangedLighting::build() {
  GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(shader, 1, &kVertexText, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // ok holds the compile status first and the link status after it, so the one test below covers
  // both failures.
  if (ok == GL_TRUE) {
    program_ = glCreateProgram();
    glAttachShader(program_, shader);
    glLinkProgram(program_);
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  }
  // OpenGL only marks an attached shader for deletion, so the linked program keeps working and the
  // shader goes when the program does.
  glDeleteShader(shader);
  if (ok != GL_TRUE) {
    if (program_) glDeleteProgram(program_);
    // Back to 0, so that neither Begin nor the destructor uses a deleted name.
    program_ = 0;
    return false;
  }
  rangeLocation_ = glGetUniformLocation(program_, "ks_Range");
  onLocation_ = glGetUniformLocation(program_, "ks_On");
  colourMaterialLocation_ = glGetUniformLocation(program_, "ks_ColourMaterial");
  return true;
}

bool GlRangedLighting::Begin(const GfxFixedState& fixed, bool colourMaterial) {
  if (!program_) {
    if (failed_) return false;
    // A failed build is latched, so later draws return false at once instead of compiling the same
    // text again.
    failed_ = !build();
    if (failed_) return false;
  }
  float range[kGfxLights], on[kGfxLights];
  for (uint32_t i = 0; i < kGfxLights; ++i) {
    const GfxLight& l = fixed.lights[i];
    on[i] = fixed.enabled[i] ? 1.0f : 0.0f;
    // With FLT_MAX the shader's distance test cannot drop a directional light.
    range[i] = l.type == GfxLightType::Directional ? FLT_MAX : l.range;
  }
  // glUniform calls write to the current program, so this has to come before them.
  glUseProgram(program_);
  glUniform1fv(rangeLocation_, kGfxLights, range);
  glUniform1fv(onLocation_, kGfxLights, on);
  glUniform1i(colourMaterialLocation_, colourMaterial ? 1 : 0);
  return true;
}

void GlRangedLighting::End() { glUseProgram(0); }
