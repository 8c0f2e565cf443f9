package demo

import scala.collection.mutable

/** A bank account. */
final case class Account(id: Long, owner: String, balance: BigDecimal = 0)

trait Repo[F[_]] {
  def find(id: Long): F[Option[Account]]
}

object Main extends App {
  val accounts = mutable.Map.empty[Long, Account]
  accounts += 1L -> Account(1, "ana")
  def describe(a: Any): String = a match {
    case Account(id, owner, b) if b > 0 => s"$owner#$id has ${b}"
    case n: Int => f"int $n%05d"
    case _ => """raw "triple" string"""
  }
  for {
    (k, v) <- accounts
    if k > 0
  } println(describe(v))
  implicit val ord: Ordering[Account] = Ordering.by(_.id)
  lazy val xs = List(1, 2, 3).map(_ * 2).filter(x => x % 3 != 0) // comment
  /* block */ val c = 'c'; val sym = 0x1F
}
