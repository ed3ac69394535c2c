// Per-instance vertex inputs of the scene pipelines (binding 1, one record
// per instance): the rows of the model matrix's affine part and four numbers
// that the item's material may read (`DrawItem::instance`).
layout(location = 6) in vec4 in_model_row0;
layout(location = 7) in vec4 in_model_row1;
layout(location = 8) in vec4 in_model_row2;
layout(location = 9) in vec4 in_instance;

mat4 instance_model() {
  return transpose(mat4(in_model_row0, in_model_row1, in_model_row2, vec4(0.0, 0.0, 0.0, 1.0)));
}
