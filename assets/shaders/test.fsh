// Face brightness: u_opacity (-0.5 .. +0.5) is added to every colour channel; 0 leaves the
// picture unchanged. Colours are premultiplied, so the offset is scaled by alpha and the result
// kept within 0 .. alpha; alpha itself is kept.
precision mediump float;

uniform sampler2D u_texture;
uniform float u_opacity;

varying vec4 v_color;
varying vec2 v_texCoord;

void main() {
  vec4 c = texture2D(u_texture, v_texCoord) * v_color;
  gl_FragColor = vec4(clamp(c.rgb + u_opacity * c.a, 0.0, c.a), c.a);
}
