#version 410 core
// Flat colour: the interpolated vertex colour, no lighting.
in vec4 color;
out vec4 fragColor;

void main()
{
    fragColor = color;
}
