#include "Platform/CoreML/Ops/OpRegistry.hpp"

#include "Platform/CoreML/Ops/ActivationOps.hpp"
#include "Platform/CoreML/Ops/AttentionOps.hpp"
#include "Platform/CoreML/Ops/ClassifierOps.hpp"
#include "Platform/CoreML/Ops/ConstexprOps.hpp"
#include "Platform/CoreML/Ops/ConvolutionOps.hpp"
#include "Platform/CoreML/Ops/ElementwiseBinaryOps.hpp"
#include "Platform/CoreML/Ops/ElementwiseUnaryOps.hpp"
#include "Platform/CoreML/Ops/GatherScatterOps.hpp"
#include "Platform/CoreML/Ops/ImageResizingOps.hpp"
#include "Platform/CoreML/Ops/ImageSamplingOps.hpp"
#include "Platform/CoreML/Ops/LinearOps.hpp"
#include "Platform/CoreML/Ops/ListOps.hpp"
#include "Platform/CoreML/Ops/NormalizationOps.hpp"
#include "Platform/CoreML/Ops/PoolingOps.hpp"
#include "Platform/CoreML/Ops/RandomOps.hpp"
#include "Platform/CoreML/Ops/RecurrentOps.hpp"
#include "Platform/CoreML/Ops/ReductionOps.hpp"
#include "Platform/CoreML/Ops/SequenceOps.hpp"
#include "Platform/CoreML/Ops/ShapeOps.hpp"
#include "Platform/CoreML/Ops/SliceOps.hpp"
#include "Platform/CoreML/Ops/StateOps.hpp"
#include "Platform/CoreML/Ops/TransformOps.hpp"

namespace platform::coreml {

OpRegistry::OpRegistry() {
    registerElementwiseBinaryOps(*this);
    registerElementwiseUnaryOps(*this);
    registerActivationOps(*this);
    registerNormalizationOps(*this);
    registerLinearOps(*this);
    registerConvolutionOps(*this);
    registerShapeOps(*this);
    registerSliceOps(*this);
    registerTransformOps(*this);
    registerStateOps(*this);
    registerRandomOps(*this);
    registerReductionOps(*this);
    registerPoolingOps(*this);
    registerImageResizingOps(*this);
    registerGatherScatterOps(*this);
    registerSequenceOps(*this);
    registerRecurrentOps(*this);
    registerAttentionOps(*this);
    registerConstexprOps(*this);
    registerListOps(*this);
    registerClassifierOps(*this);
    registerImageSamplingOps(*this);
}

const OpRegistry& OpRegistry::shared() {
    static const OpRegistry registry;
    return registry;
}

void OpRegistry::add(const std::string& name, OpKernel kernel) { kernels_[name] = kernel; }

OpKernel OpRegistry::find(std::string_view name) const {
    const auto found = kernels_.find(name);
    return found == kernels_.end() ? nullptr : found->second;
}

std::vector<std::string> OpRegistry::names() const {
    std::vector<std::string> result;
    for (const auto& entry : kernels_) result.push_back(entry.first);
    return result;
}

}  // namespace platform::coreml
