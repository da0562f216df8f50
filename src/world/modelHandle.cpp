/*
 * Gives model instances their handles from a table separate from the mixers' one, so a handle must
 * be resolved by its own kind.
 */
#include "world/modelHandle.h"

#include "world/handleTable.h"

namespace {

HandleTable& TheTable() {
    static HandleTable table;
    return table;
}

} // namespace

uint32_t ModelInstanceHandle(ModelInstance* model) {
    return TheTable().HandleOf(model);
}

ModelInstance* ResolveModelInstanceHandle(uint32_t handle) {
    return static_cast<ModelInstance*>(TheTable().Resolve(handle));
}

void ForgetModelInstanceHandle(ModelInstance* model) {
    TheTable().Forget(model);
}
