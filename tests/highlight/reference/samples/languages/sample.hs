{-# LANGUAGE ScopedTypeVariables #-}
module Main (main) where

import qualified Data.Map.Strict as Map
import Data.List (sortBy, foldl')
import Data.Ord (comparing)

-- | Word frequencies.
data Freq = Freq { word :: String, count :: !Int }
  deriving (Show, Eq)

class Pretty a where
  pretty :: a -> String

instance Pretty Freq where
  pretty (Freq w c) = w ++ ": " ++ show c

frequencies :: [String] -> [Freq]
frequencies ws =
  let m = foldl' (\acc w -> Map.insertWith (+) w 1 acc) Map.empty ws
   in sortBy (comparing (negate . count)) [Freq w c | (w, c) <- Map.toList m]

main :: IO ()
main = do
  let text = "a b a c b a" {- inline comment -}
  mapM_ (putStrLn . pretty) (frequencies (words text))
  case lookup 'x' [('x', 1 :: Int)] of
    Just n | n > 0 -> print (n `div` 2, 0x1F, 2.5e3)
    _ -> return ()
