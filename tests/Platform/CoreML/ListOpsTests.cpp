// Lists used wrongly: each program fails, at load or in its prediction, with
// an error that names what went wrong. (ListOps against numpy run in
// OperationTests.)
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;
using testing::HasSubstr;

struct Misuse {
    const char* what;
    const char* body;
    const char* error;
};

const Misuse misuses[] = {
    {"writing past the end of a fixed-length list",
     R"(list<tensor<fp32, [2]>, 1> empty = make_list(init_length = int32(1), dynamic_length = bool(false), elem_shape = (int32(2)), dtype = string("fp32"))[name = string("empty")];
        list<tensor<fp32, [2]>, 1> full = list_write(ls = empty, index = int32(1), value = x)[name = string("full")];
        tensor<fp32, [2]> y = list_read(ls = full, index = int32(0))[name = string("y")];)",
     "index 1 is past the end of a list of fixed length 1"},
    {"reading an element never written from a list of open shape",
     R"(list<tensor<fp32, [?]>, ?> open = make_list(init_length = int32(2), elem_shape = (string("n")), dtype = string("fp32"))[name = string("open")];
        tensor<fp32, [?]> unread = list_read(ls = open, index = int32(1))[name = string("unread")];
        tensor<fp32, [2]> y = add(x = x, y = unread)[name = string("y")];)",
     "element 1 of the list was never written"},
    {"an element of another shape",
     R"(list<tensor<fp32, [3]>, ?> rows = make_list(init_length = int32(0), elem_shape = (int32(3)), dtype = string("fp32"))[name = string("rows")];
        list<tensor<fp32, [3]>, ?> more = list_write(ls = rows, index = int32(0), value = x)[name = string("more")];
        tensor<fp32, [1, 3]> y = list_gather(ls = more, indices = tensor<int32, [1]>([0]))[name = string("y")];)",
     "an element of shape [2] cannot go into a list of elements of shape [3]"},
    {"a list given to an operation that takes tensors",
     R"(list<tensor<fp32, [2]>, ?> rows = make_list(init_length = int32(0), elem_shape = (int32(2)), dtype = string("fp32"))[name = string("rows")];
        list<tensor<fp32, [2]>, ?> more = list_write(ls = rows, index = int32(0), value = x)[name = string("more")];
        tensor<fp32, [2]> y = add(x = x, y = more)[name = string("y")];)",
     "argument 'y' is a list where a tensor is needed"},
};

std::string failure(const std::filesystem::path& folder, const char* body) {
    testsupport::writeFile(folder / "model.mil", std::string("program(1.3)\n{\n    func main<ios17>(tensor<fp32, [2]> x) {\n        ") +
                                                     body + "\n    } -> (y);\n}\n");
    testsupport::writeFile(folder / "weights" / "weight.bin", std::string(64, '\0'));
    try {
        const MLModel model(folder);
        MLMultiArray x({2}, MLMultiArrayDataType::float32);
        const float values[2] = {1, 2};
        std::memcpy(x.dataPointer(), values, sizeof(values));
        model.prediction(MLDictionaryFeatureProvider({{"x", x}}));
    } catch (const CoreMLError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ListOpsTest, MisusedListsFailWithTheReason) {
    for (const Misuse& misuse : misuses) {
        SCOPED_TRACE(misuse.what);
        const testsupport::TempDir folder;
        EXPECT_THAT(failure(folder.path(), misuse.body), HasSubstr(misuse.error));
    }
}

TEST(ListOpsTest, AProgramCannotReturnAList) {
    const testsupport::TempDir folder;
    EXPECT_THAT(failure(folder.path(),
                        R"(list<tensor<fp32, [2]>, ?> y = make_list(init_length = int32(1), elem_shape = (int32(2)), dtype = string("fp32"))[name = string("y")];)"),
                HasSubstr("it returns the list 'y', which a prediction cannot give back"));
}

}  // namespace
