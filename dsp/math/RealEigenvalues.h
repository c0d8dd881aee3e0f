#pragma once

/** Eigenvalues of a real general n x n matrix (n <= leadingDimension), stored column after column
    with leadingDimension values per column; the matrix is overwritten.

    Balancing, reduction to upper Hessenberg form by stabilised elementary similarity
    transformations, then the shifted double-step QR algorithm with at most 30 n iterations (a
    port of EISPACK's balanc, elmhes and hqr, so the roots come out in that algorithm's order).
    Eigenvalues the iteration does not reach are left as the arrays held them. Returns false
    when it does not converge. Allocation-free for n <= 8.
*/
bool findRealEigenvalues(double* matrix, int leadingDimension, int n, double* real,
                         double* imaginary) noexcept;
