\documentclass{article}
\usepackage{amsmath}
\begin{document}

\section{Primes}

This module computes the prime numbers with a lazy sieve.
We write $p_n$ for the $n$-th prime.

\begin{code}
module Primes (primes, isPrime) where

import Data.List (foldl')

-- | All primes, lazily.
primes :: [Integer]
primes = sieve [2..]
  where sieve (p:xs) = p : sieve [x | x <- xs, x `mod` p /= 0]
\end{code}

Bird-track code works as well:

> isPrime :: Integer -> Bool
> isPrime n | n < 2     = False
>           | otherwise = all (\p -> n `mod` p /= 0) (takeWhile (\p -> p*p <= n) primes)

A specification line, not compiled:

< sumTo :: Int -> Int

\begin{spec}
total = foldl' (+) 0 [1 .. 100 :: Int]   {- 5050 -}
\end{spec}

\end{document}
