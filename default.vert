#version 410 core
// Places each vertex through model, camera and projection; passes its colour on.
in vec4 vPosition;
in vec4 vColor;
uniform mat4 proj_matrix;
uniform mat4 camera_matrix;
uniform mat4 model_matrix;
out vec4 color;

void main()
{
    gl_Position = proj_matrix * camera_matrix * model_matrix * vPosition;
    color = vColor;
}
