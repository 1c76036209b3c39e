#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// The maths library's self-check: a quick pass over the vector, matrix and
// quaternion operations, which the tests run. It prints nothing and changes
// nothing; each function returns whether all its checks held.
bool RunMathsTests();

bool RunTestsFloatInVec();
bool RunTestsVector3();
bool RunTestsVector4();
bool RunTestsMatrix33();
bool RunTestsMatrix44();
bool RunTestsQuaternion();

// The checks compare to within the library's tolerance (EPSILON, 0.001) per
// component; vectors of three components ignore the pad, 3x3 matrices the pad
// row and the pads. CheckEqual is exact.
bool CheckTrue(bool b);
bool CheckFalse(bool b);
bool CheckEqual(float a, float b);
bool CheckFloatInVec(const KoFloatInVec& a, const KoFloatInVec& b);
bool CheckVector3(const KoVector3& a, const KoVector3& b);
bool CheckVector4(const KoVector4& a, const KoVector4& b);
bool CheckMatrix33(const KoMatrix33& a, const KoMatrix33& b);
bool CheckMatrix44(const KoMatrix44& a, const KoMatrix44& b);
